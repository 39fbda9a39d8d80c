#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# completion_test.sh DIR: the completions written from tools/completion/options.txt
# into DIR. The bash completion offers the commands and each command's
# options; the zsh completion parses and loads (when zsh is there), the fish
# one offers the commands and options (when fish is there).
set -euo pipefail
dir=$(cd "$1" && pwd)
failed=0

# bash: COMPREPLY for the words typed so far, the last one being completed.
offers() {
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    case ${COMP_WORDS[0]} in
    valdrin) _valdrin || true ;;
    valdrin-trace) _valdrin_trace || true ;;
    esac
    local got="${COMPREPLY[*]}"
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$*' offers '$got', expected '$want'"
        failed=1
    fi
}

if command -v shellcheck >/dev/null; then
    shellcheck -s bash "$dir/valdrin.bash" || { echo "FAIL: shellcheck on valdrin.bash"; failed=1; }
fi
# shellcheck source=/dev/null # written when the build is configured
source "$dir/valdrin.bash"
offers 'encrypt decrypt inspect help -h --help -V --version' valdrin ''
offers 'decrypt' valdrin de
offers '--version' valdrin --v
offers '--at --json -h --help --' valdrin encrypt -
offers '--json' valdrin decrypt --j
offers '--json --all --now -h --help --' valdrin inspect -
offers '--json --strict --now -h --help --' valdrin decrypt -
offers 'encrypt' valdrin help en
offers '' valdrin encrypt -- -
offers '' valdrin decrypt abc
offers '--raw -h --help -V --version' valdrin-trace ''
offers '--raw' valdrin-trace --r
# After a redirection, file names: anywhere, after -- too, and for the viewer.
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
touch "$files/three.txt" "$files/-odd"
(
    cd "$files"
    offers 'three.txt' valdrin decrypt '<' thr
    offers 'three.txt' valdrin encrypt --json -- '<' th
    offers 'three.txt' valdrin inspect '>>' t
    offers '-odd' valdrin decrypt '<' -
    offers 'three.txt' valdrin-trace '>' t
    [[ $failed == 0 ]]
) || failed=1
COMP_WORDS=(valdrin encrypt --at '')
COMP_CWORD=3
_valdrin || true
if [[ ! ${COMPREPLY[0]:-} =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.000Z$ ]]; then
    echo "FAIL: --at offers '${COMPREPLY[*]:-}', expected the present reading"
    failed=1
fi
complete -p valdrin valdrin-trace >/dev/null

if command -v zsh >/dev/null; then
    zsh -n "$dir/_valdrin" || { echo "FAIL: _valdrin does not parse"; failed=1; }
    # Found on fpath by its #compdef line, for both commands.
    out=$(zsh -f -c "fpath=('$dir' \$fpath); autoload -Uz compinit; compinit -u -D;
                     print -r -- \${_comps[valdrin]} \${_comps[valdrin-trace]}")
    [[ $out == '_valdrin _valdrin' ]] || { echo "FAIL: zsh binds '$out' to valdrin and valdrin-trace"; failed=1; }
else
    echo "zsh is not installed: its completion is not checked"
fi

if command -v fish >/dev/null; then
    fish --no-execute "$dir/valdrin.fish" || { echo "FAIL: valdrin.fish does not parse"; failed=1; }
    got=$(fish --no-config -c "source '$dir/valdrin.fish'; complete -C 'valdrin '" | cut -f1 | tr '\n' ' ')
    # fish sorts what it offers: each word must be there, in any order.
    for w in encrypt decrypt inspect help; do
        [[ " $got " == *" $w "* ]] || { echo "FAIL: fish offers '$got' after valdrin, without $w"; failed=1; }
    done
    got=$(fish --no-config -c "source '$dir/valdrin.fish'; complete -C 'valdrin encrypt --'" | cut -f1 | tr '\n' ' ')
    for w in --at --json --help; do
        [[ " $got " == *" $w "* ]] || { echo "FAIL: fish offers '$got' after valdrin encrypt --, without $w"; failed=1; }
    done
else
    echo "fish is not installed: its completion is not checked"
fi

[[ $failed == 0 ]] && echo "completion: every check passed"
exit $failed
