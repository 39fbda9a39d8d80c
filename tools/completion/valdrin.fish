# SPDX-License-Identifier: MIT
# fish completion for valdrin and valdrin-trace: commands and options.
# Installed as vendor_completions.d/valdrin.fish and valdrin-trace.fish,
# where fish loads a command's completion on first use.

# valdrin: no files anywhere (the items are texts and code strings); after
# -- nothing is offered.
complete -c valdrin -f
complete -c valdrin -n __fish_use_subcommand -a encrypt -d 'write the code string of each text'
complete -c valdrin -n __fish_use_subcommand -a decrypt -d 'write the text of each code string'
complete -c valdrin -n __fish_use_subcommand -a inspect -d 'write what the header of each code string carries'
complete -c valdrin -n __fish_use_subcommand -a help -d "show the manual, or one command's part of it"
complete -c valdrin -n __fish_use_subcommand -s h -d 'show a short usage'
complete -c valdrin -n __fish_use_subcommand -l help -d 'show the manual'
complete -c valdrin -n __fish_use_subcommand -s V -l version -d 'show the version'
complete -c valdrin -n '__fish_seen_subcommand_from help; and test (count (commandline -opc)) -eq 2' \
    -a 'encrypt decrypt inspect'
complete -c valdrin -n '__fish_seen_subcommand_from encrypt; and not contains -- -- (commandline -opc)' \
    -l at -x -a '(date -u +%Y-%m-%dT%H:%M:%S.000Z)' -d 'make one attempt at this reading'
for command in encrypt decrypt inspect
    set -l when "__fish_seen_subcommand_from $command; and not contains -- -- (commandline -opc)"
    complete -c valdrin -n $when -l json -d 'one JSON object a line'
    complete -c valdrin -n $when -s h -d "show this command's synopsis"
    complete -c valdrin -n $when -l help -d "show this command's part of the manual"
end

complete -c valdrin-trace -f
complete -c valdrin-trace -l raw -d 'print each message as its byte count and its bytes in hexadecimal'
complete -c valdrin-trace -s h -l help -d 'show the help'
complete -c valdrin-trace -l version -d 'show the version'
