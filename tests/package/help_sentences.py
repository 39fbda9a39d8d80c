#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""help_sentences.py PAGE HELP_FILE: every sentence of the prose sections of
valdrin --help appears, word for word, in the rendered manual page PAGE."""

import re
import subprocess
import sys

PROSE = ("DESCRIPTION", "COMMANDS", "JSON OUTPUT", "ITEMS", "ERRORS", "NOTES")


def normalize(text):
    text = re.sub(r"[\u2018\u2019\u201c\u201d`\"]", "'", text)
    text = text.replace("\u2010", "-").replace("\u2212", "-")
    return re.sub(r"\s+", " ", text).strip()


def sections(help_text):
    """Section name -> its text, for the upper-case headings of the help."""
    out, name = {}, None
    for line in help_text.splitlines():
        if re.fullmatch(r"[A-Z][A-Z ]+", line):
            name = line
            out[name] = ""
        elif name:
            out[name] += line + "\n"
    return out


def main():
    page, help_file = sys.argv[1], sys.argv[2]
    rendered = subprocess.run(
        ["groff", "-man", "-Tutf8", "-P-cbou", "-rLL=10000n", "-rHY=0", "-ww", page],
        capture_output=True, text=True, check=True, env={"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"}).stdout
    man = normalize(rendered)
    with open(help_file, encoding="utf-8") as f:
        parts = sections(f.read())
    missing = []
    for name in PROSE:
        if name not in parts:
            missing.append("the help has no section " + name)
            continue
        # Sentence by sentence; a page may begin one with the program's name
        # where the help begins it with a capital, so case is not compared.
        for sentence in re.split(r"(?<=[.;:])\s+(?=[A-Z'-])", normalize(parts[name])):
            sentence = sentence.rstrip(".;:")
            if len(sentence) > 12 and sentence.lower() not in man.lower():
                missing.append("{}: {}".format(name, sentence))
    for m in missing:
        print("not in {}: {}".format(page, m), file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
