#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""run_readme.py README [--list]

Runs the shell blocks of a README that are marked runnable, in order, from
the directory it is started in (the root of a fresh clone), as a new user
would type them. A block is marked by the line `<!-- runnable -->` right
above its opening fence. Two kinds:

- a script block: every line is run, in one bash session for the whole
  README (so a variable set in one block holds in the next), with
  `set -euo pipefail`: a command that fails fails the run;
- a transcript block, whose commands start with `$ `: each command is run
  and its standard output must be exactly the lines that follow it, up to
  the next `$ ` or the end of the block. Its exit status is not checked (a
  transcript may show a rejected item), its standard error is shown only
  when the output differs.

A script line whose command is VALDRIN_README_SKIP (the README's own test
command, which runs this) is left out.

Exit status: 0 when every block ran as written, 1 otherwise.
"""
import re
import os
import subprocess
import tempfile
import sys

MARK = '<!-- runnable -->'
FENCE = re.compile(r'^```(sh|bash|console)?\s*$')


def blocks(lines):
    """(first line number, lines) of each marked block."""
    out = []
    i = 0
    while i < len(lines):
        if lines[i].strip() == MARK:
            j = i + 1
            if j >= len(lines) or not FENCE.match(lines[j]):
                raise SystemExit(f'README line {i + 1}: {MARK} is not right above a shell block')
            k = j + 1
            while k < len(lines) and lines[k].rstrip() != '```':
                k += 1
            if k == len(lines):
                raise SystemExit(f'README line {j + 1}: the block is never closed')
            out.append((j + 2, lines[j + 1:k]))
            i = k
        i += 1
    return out


def transcript(body):
    """(command, expected output lines) of a transcript block."""
    steps = []
    for line in body:
        if line.startswith('$ '):
            steps.append((line[2:], []))
        elif steps:
            steps[-1][1].append(line)
        elif line.strip():
            raise SystemExit(f'a transcript block starts with output: {line!r}')
    return steps


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding='utf-8') as f:
        lines = f.read().split('\n')
    found = blocks(lines)
    if not found:
        raise SystemExit(f'{sys.argv[1]}: no block is marked {MARK}')
    if '--list' in sys.argv[2:]:
        for first, body in found:
            print(f'line {first}: {len(body)} lines')
        return 0
    # One script for the whole README: a transcript's command is run with its
    # output caught into a file, which is then compared.
    script = ['set -euo pipefail']
    checks = []
    for first, body in found:
        script.append(f'echo "=== README line {first}" >&2')
        if any(line.startswith('$ ') for line in body):
            for command, expected in transcript(body):
                n = len(checks)
                checks.append((first, command, expected))
                script.append(f'( {command} ) >"$VALDRIN_README_OUT.{n}" 2>"$VALDRIN_README_OUT.{n}.err" || true')
        else:
            skip = os.environ.get('VALDRIN_README_SKIP')
            for line in body:
                if skip and line.split('#')[0].split() == [skip]:
                    script.append(f'echo "(not run here: {skip})" >&2')
                else:
                    script.append(line)

    with tempfile.TemporaryDirectory() as tmp:
        env_out = f'{tmp}/out'
        result = subprocess.run(['bash', '-c', '\n'.join(script)],
                                env={**os.environ, 'VALDRIN_README_OUT': env_out})
        if result.returncode != 0:
            print(f'FAIL: a README command failed with exit status {result.returncode} (the last block named above)',
                  file=sys.stderr)
            return 1
        failed = 0
        for n, (first, command, expected) in enumerate(checks):
            with open(f'{env_out}.{n}', encoding='utf-8', errors='replace') as f:
                got = f.read().split('\n')
            if got and got[-1] == '':
                got.pop()
            if got != expected:
                failed += 1
                with open(f'{env_out}.{n}.err', encoding='utf-8', errors='replace') as f:
                    err = f.read()
                print(f'FAIL: README line {first}: $ {command}\n  expected: {expected}\n  got:      {got}\n'
                      f'  stderr:   {err.strip()}', file=sys.stderr)
        if failed:
            return 1
    print(f'{len(found)} README blocks ran as written ({len(checks)} transcript commands compared)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
