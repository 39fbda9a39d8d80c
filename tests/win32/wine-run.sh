#!/usr/bin/env bash
# wine-run.sh [--text] BUILD_DIR PROGRAM [ARGUMENT...]
# Runs a Windows program under 32-bit Wine, in a prefix private to BUILD_DIR
# (BUILD_DIR/wine-prefix, made on first use), with BUILD_DIR on the DLL search
# path so that programs in its subfolders find VALDRIN.dll. Wine's own
# messages are off. --text passes the program's standard output through with
# CR LF line ends turned into LF. The exit status is the program's.
set -euo pipefail

args=("$@")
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
  echo "wine-run.sh: wine is not installed (Debian: wine wine32:i386)" >&2
  exit 2
fi

export WINEPREFIX="$dir/wine-prefix" WINEARCH=win32 WINEDEBUG=-all
# No prompts to install Wine's .NET and HTML engines.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes Windows paths here; the Unix root is drive Z:.
export WINEPATH="Z:${dir//\//\\}"

# The first program to arrive makes the prefix while the others wait.
ready="$WINEPREFIX/.valdrin-ready"
if [ ! -e "$ready" ]; then
  exec 9>"$dir/wine-prefix.lock"
  flock 9
  if [ ! -e "$ready" ]; then
    if ! { wineboot -i && wineserver -w; } >"$dir/wine-prefix.log" 2>&1; then
      echo "wine-run.sh: making the Wine prefix $WINEPREFIX failed; see $dir/wine-prefix.log" >&2
      exit 2
    fi
    touch "$ready"
  fi
  exec 9>&-
fi

# Wine's own background processes inherit the output of the program that
# starts them and live as long as the server, so a caller reading that output
# (ctest) would wait seconds after the program ends. Start them here, away
# from it, with a server that waits a while for the next program. Windows on
# an X display need a session made for that display: one made for another
# (an earlier xvfb-run's, which reuses the number but not the authority
# file, or none) is ended first.
# All of this under a lock: programs started at once (ctest -j, parallel
# test discovery) would otherwise start, end and connect to servers in each
# other's way ("recvmsg: Connection reset by peer"). The server and Wine's
# background processes must not inherit the lock, or they would hold it for
# as long as they live.
#
# A server with no program left ends 15 s (-p15) after the last one, and
# kills whatever connects in the two seconds that ending takes (the program
# dies of SIGQUIT, status 131). So each run holds a shared lock on
# wine-active.lock while its program runs and marks wine-last-run when it
# ends; a run that finds no other running and the last one 10 s ago or more
# waits for that server to be gone (wineserver -w) and starts a new one.
session_display="$WINEPREFIX/.valdrin-display"
display="${DISPLAY:-} ${XAUTHORITY:-}"
last_run="$dir/wine-last-run"
exec 8>"$dir/wine-server.lock"
flock 8
exec 7>"$dir/wine-active.lock"
if flock -n -x 7; then
  if [ -e "$last_run" ] && [ $(($(date +%s) - $(stat -c %Y "$last_run"))) -ge 10 ]; then
    wineserver -w 7>&- 8>&- || true
  fi
fi
flock -s 7
if [ -n "${DISPLAY:-}" ] && [ "$(cat "$session_display" 2>/dev/null)" != "$display" ]; then
  wineserver -k >/dev/null 2>&1 7>&- 8>&- || true
  wineserver -w 7>&- 8>&-
fi
if wineserver -p15 </dev/null >/dev/null 2>&1 7>&- 8>&-; then
  echo "$display" >"$session_display"
  wine cmd /c exit </dev/null >/dev/null 2>&1 7>&- 8>&- || true
fi
exec 8>&-

# A program the server ends dies of SIGQUIT (status 131) or, once Wine has
# set up its handlers, exits with status 0 having printed nothing. A test
# program (any --gtest_ argument) always prints something, so its output is
# held back until it is known to be a whole run: an empty one would be an
# empty test list or a test passed without running. Such a run, or one that
# died of SIGQUIT, is made again, at most twice; still empty, it fails.
gtest=0
for a in "$@"; do
  case $a in --gtest_*) gtest=1 ;; esac
done
set +e
if [ $text = 1 ] && [ $gtest = 1 ]; then
  out="$dir/wine-run.$$.out"
  wine "$@" 7>&- | sed -u 's/\r$//' >"$out"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ] && [ ! -s "$out" ]; then
    status=131
  fi
  if [ "$status" -ne 131 ]; then
    cat "$out"
  fi
  rm -f "$out"
elif [ $text = 1 ]; then
  wine "$@" 7>&- | sed -u 's/\r$//'
  status=${PIPESTATUS[0]}
else
  wine "$@" 7>&-
  status=$?
fi
touch "$last_run"
retries=${VALDRIN_WINE_RETRIES:-2}
if [ "$status" -eq 131 ]; then
  if [ "$retries" -gt 0 ]; then
    echo "wine-run.sh: $1 was ended by the Wine server; running it again" >&2
    exec 7>&-
    sleep 3
    VALDRIN_WINE_RETRIES=$((retries - 1)) exec "$0" "${args[@]}"
  fi
  echo "wine-run.sh: $1 was ended by the Wine server three times" >&2
fi
exit "$status"
