# SPDX-License-Identifier: MIT
"""Running the valdrin tool through a command prefix (empty natively, wine
for valdrin.exe), shared by the case runner and the batch round trip."""

import os
import shlex
import subprocess


def add_arguments(parser):
    parser.add_argument("--valdrin", required=True, help="the tool to test")
    parser.add_argument(
        "--prefix", default=os.environ.get("VALDRIN_CLI_PREFIX", ""),
        help="command put in front of the tool, such as 'wine' "
             "(default: $VALDRIN_CLI_PREFIX, else none)")


def command(args, tool_args):
    return shlex.split(args.prefix) + [args.valdrin] + list(tool_args)


def environment():
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")  # Wine's own notes would land on stderr
    return env


def run(args, tool_args, stdin=b"", timeout=120):
    """Runs the tool; returns (status, stdout, stderr) as bytes."""
    p = subprocess.run(command(args, tool_args), input=stdin, capture_output=True,
                       timeout=timeout, env=environment())
    return p.returncode, p.stdout, p.stderr
