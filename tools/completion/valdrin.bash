# SPDX-License-Identifier: MIT
# bash completion for valdrin and valdrin-trace: commands and options.
# Installed as completions/valdrin and completions/valdrin-trace, where
# bash-completion loads a command's completion on first use.

_valdrin()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands='encrypt decrypt inspect help'
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$commands --help -h --version -V" -- "$cur")
        return
    fi
    local command=${COMP_WORDS[1]} i
    # After --, every word is an item: nothing to offer.
    for ((i = 2; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && return
    done
    case $command in
    help)
        ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W 'encrypt decrypt inspect' -- "$cur")
        ;;
    encrypt)
        if [[ $prev == --at ]]; then
            # The present reading, as a form to edit.
            mapfile -t COMPREPLY < <(date -u +%Y-%m-%dT%H:%M:%S.000Z 2>/dev/null)
        elif [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--at --json --help -h --' -- "$cur")
        fi
        ;;
    decrypt | inspect)
        [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W '--json --help -h --' -- "$cur")
        ;;
    esac
    return 0
}

_valdrin_trace()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    mapfile -t COMPREPLY < <(compgen -W '--raw --help -h --version' -- "$cur")
}

complete -F _valdrin valdrin
complete -F _valdrin_trace valdrin-trace
