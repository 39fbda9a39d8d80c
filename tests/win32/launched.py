# SPDX-License-Identifier: MIT
"""Passes a Wine program's standard output through as it comes, unless it
begins with Wine's own word that the program could not be started (its
launcher's "Application could not be started ... ShellExecuteEx failed"),
which a loaded machine meets now and then before the program runs at all;
then it writes nothing and exits 99, so that wine-run.sh starts the program
again. The program's output never begins so. With --pass it passes
everything through."""

import os
import sys

NOT_STARTED = b"Application could not be started"


def main():
    head = b""
    check = "--pass" not in sys.argv[1:]
    while check and len(head) < len(NOT_STARTED) and NOT_STARTED.startswith(head):
        chunk = os.read(0, 65536)
        if not chunk:
            break
        head += chunk
    if check and head.startswith(NOT_STARTED):
        while True:
            chunk = os.read(0, 65536)
            if not chunk:
                break
            head += chunk
        # Wine's words, for whoever looks into why (wine-run.sh's
        # VALDRIN_WINEDEBUG_DIR).
        keep = os.environ.get("VALDRIN_WINE_NOT_STARTED")
        if keep:
            with open(keep, "ab") as f:
                f.write(head)
        return 99
    try:
        while True:
            while head:
                head = head[os.write(1, head):]
            head = os.read(0, 65536)
            if not head:
                return 0
    except BrokenPipeError:
        return 0


if __name__ == "__main__":
    sys.exit(main())
