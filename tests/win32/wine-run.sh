#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# wine-run.sh [--text] BUILD_DIR PROGRAM [ARGUMENT...]
# Runs a Windows program under Wine, in a prefix private to BUILD_DIR
# (BUILD_DIR/wine-prefix, made on first use), with BUILD_DIR on the DLL search
# path so that programs in its subfolders find VALDRIN.dll. The prefix is a
# 32-bit one for an i386 program and a 64-bit one for an x86-64 program; a
# build directory holds programs of one architecture. Wine's own messages are
# off. --text passes the program's standard output through with
# CR LF line ends turned into LF. The exit status is the program's.
set -euo pipefail

text=0
if [ "${1:-}" = --text ]; then
  text=1
  shift
fi
if [ $# -lt 2 ]; then
  echo "usage: wine-run.sh [--text] BUILD_DIR PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
dir=$(cd "$1" && pwd)
shift
if ! command -v wine >/dev/null; then
  echo "wine-run.sh: wine is not installed (Debian: wine wine32:i386 wine64)" >&2
  exit 2
fi

# The machine field of the program's PE header: 8664 for x86-64. A program
# given by a name Wine finds itself (cmd) runs in the prefix there is.
arch=win32
if [ -f "$1" ]; then
  pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  if [ -n "$pe" ] && [ "$(od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')" = 8664 ]; then
    arch=win64
  fi
elif [ -e "$dir/wine-prefix/.valdrin-ready" ] && [ -d "$dir/wine-prefix/drive_c/windows/syswow64" ]; then
  arch=win64
fi
# VALDRIN_WINEDEBUG gives Wine's debug channels, for looking into a failure
# (on standard error, with the program's own).
export WINEPREFIX="$dir/wine-prefix" WINEARCH=$arch WINEDEBUG=${VALDRIN_WINEDEBUG:--all}
# Each cause below, and how it was found, is in tests/win32/README.md.
# The server of the prefix's own width (Debian's wineserver is the 64-bit
# one, which ends a 32-bit prefix's programs now and then as they start).
for server in "/usr/lib/wine/wineserver${arch#win}" "$(command -v wineserver)"; do
  if [ -x "$server" ]; then
    export WINESERVER=$server
    break
  fi
done
wineserver() { "$WINESERVER" "$@"; }
# The loader of the program's own width: Debian's wine, the 32-bit loader,
# hands an x86-64 program to start.exe, whose second start failed now and
# then on a loaded machine; wine64 maps it as its main image at once.
wine_loader=$(command -v wine)
if [ $arch = win64 ] && [ -x /usr/lib/wine/wine64 ]; then
  wine_loader=/usr/lib/wine/wine64
fi
# A 64-bit program without address randomization, so that its heap follows
# the loader's image at once and never covers the shared user data Wine
# maps at 0x7ffe0000 (about one start in 15,000 ended with status 1 and no
# output); the processes it starts inherit that.
no_randomization=()
if [ $arch = win64 ] && setarch -R true 2>/dev/null; then
  no_randomization=(setarch -R)
fi
wine() { "${no_randomization[@]}" "$wine_loader" "$@"; }
# No prompts to install Wine's .NET and HTML engines.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes Windows paths here; the Unix root is drive Z:.
export WINEPATH="Z:${dir//\//\\}"

# One program at a time makes the prefix (the first to arrive) and starts the
# session below; two servers started at once, or one ended under a program
# that uses it, would cut that program's connection. Wine's processes do not
# get the lock's descriptor, or they would hold the lock as long as they run.
ready="$WINEPREFIX/.valdrin-ready"
exec 9>"$dir/wine-prefix.lock"
flock 9
if [ ! -e "$ready" ]; then
  # Wine finds a prefix's server by the folder's device and inode: a server
  # still running for a prefix removed a moment ago, whose inode the new
  # folder got, would serve this one. End it first.
  mkdir -p "$WINEPREFIX"
  wineserver -k >/dev/null 2>&1 9>&- || true
  wineserver -w 9>&-
  # A first session after the prefix is made, run to its end, so that what
  # Wine does once in a new prefix is over before the programs come.
  if ! { wine wineboot -i && wineserver -w && wine cmd /c exit && wineserver -w; } \
    </dev/null >"$dir/wine-prefix.log" 2>&1 9>&-; then
    echo "wine-run.sh: making the Wine prefix $WINEPREFIX failed; see $dir/wine-prefix.log" >&2
    exit 2
  fi
  touch "$ready"
fi
if [ $arch = win64 ] && [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
  echo "wine-run.sh: $WINEPREFIX is a 32-bit prefix; a 64-bit program needs a build directory of its own" >&2
  exit 2
fi

# Wine's own background processes inherit the output of the program that
# starts them and live as long as the server, so a caller reading that output
# (ctest) would wait seconds after the program ends. Start them here, away
# from it. Windows on an X display need a session made for that display: one
# made for another (an earlier xvfb-run's, which reuses the number but not
# the authority file, or none) is ended first.
#
# The server does not end by a short timeout of its own: a server whose time
# is up ends every program that arrives while it shuts down. A keeper started
# with the session ends it instead, once no program has run for 20 seconds;
# each program holds wine-prefix.active shared while it runs, and the keeper
# ends the server only while it holds that lock alone and the setup lock too,
# so no program runs or starts meanwhile.
active="$dir/wine-prefix.active"
stamp="$dir/wine-prefix.used"
exec 8>"$active"
session_display="$WINEPREFIX/.valdrin-display"
display="${DISPLAY:-} ${XAUTHORITY:-}"
if [ -n "${DISPLAY:-}" ] && [ "$(cat "$session_display" 2>/dev/null)" != "$display" ]; then
  flock -x 8 # the programs of the other session end first
  wineserver -k >/dev/null 2>&1 8>&- 9>&- || true
  wineserver -w 8>&- 9>&-
fi
if wineserver -p600 </dev/null >/dev/null 2>&1 8>&- 9>&-; then
  echo "$display" >"$session_display"
  wine cmd /c exit </dev/null >/dev/null 2>&1 8>&- 9>&- || true
  # shellcheck disable=SC2016 # the keeper's script expands its own variables
  WINE_RUN_LOCK="$dir/wine-prefix.lock" WINE_RUN_ACTIVE=$active WINE_RUN_STAMP=$stamp \
    setsid bash -c '
      exec 8>"$WINE_RUN_ACTIVE" 9>"$WINE_RUN_LOCK"
      while sleep 5; do
        flock -x 9
        if flock -n -x 8 && [ -z "$(find "$WINE_RUN_STAMP" -newermt "-20 seconds" 2>/dev/null)" ]; then
          "$WINESERVER" -k 8>&- 9>&- || true
          "$WINESERVER" -w 8>&- 9>&- || true
          exit 0
        fi
        flock -u 8
        flock -u 9
      done' </dev/null >/dev/null 2>&1 8>&- 9>&- &
fi
flock -s 8
touch "$stamp"
exec 9>&-

# One start per program, never a second: each run appends a line naming the
# program to BUILD_DIR/wine-run.starts, which the Windows stage counts
# beside its failures. Short lines appended at once do not interleave.
echo "$1" >>"$dir/wine-run.starts"
set +e
if [ $text = 1 ]; then
  wine "$@" 8>&- | sed -u 's/\r$//'
  status=${PIPESTATUS[0]}
else
  wine "$@" 8>&-
  status=$?
fi
touch "$stamp"
exit "$status"
