#!/usr/bin/env bash
# The completion script answers as a person typing expects: commands, the options of the command
# typed, the values of --format, --eye, --paper and --cipher, and .vft files (and folders) for the files.
#   completion-test.sh COMPLETION-FILE
# With bash-completion loaded (its _filedir), as in an interactive shell.
set -uo pipefail
script=$1
# bash-completion's own helpers, as an interactive shell has them.
if [ -r /usr/share/bash-completion/bash_completion ]; then
    # shellcheck disable=SC1091
    source /usr/share/bash-completion/bash_completion
fi
# shellcheck disable=SC1090
source "$script" || { echo "FAIL: $script does not source"; exit 1; }
complete -p blinkvale-cli > /dev/null || { echo "FAIL: no completion registered for blinkvale-cli"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir eyes
touch left.vft right.vft notes.txt

failures=0
# complete "LINE" "EXPECTED": LINE is what is typed (the last word is being completed, empty
# when LINE ends in a space); EXPECTED the sorted answers, space-separated.
check() {
    local line=$1 expected=$2
    read -r -a COMP_WORDS <<< "$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    _blinkvale_cli blinkvale-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$expected" ]; then
        echo "FAIL: '$line' gave '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

check "blinkvale-cli " "compare convert evaluate export info report settings simulate trend"
check "blinkvale-cli ex" "export"
check "blinkvale-cli settings " "set show"
check "blinkvale-cli settings show --" "--help --json"
check "blinkvale-cli export --fo" "--format"
check "blinkvale-cli export --format " "csv json"
check "blinkvale-cli export --format j" "json"
check "blinkvale-cli simulate --eye " "left right"
check "blinkvale-cli report x.vft --paper " "A4 letter"
check "blinkvale-cli convert a.vft b.vft --cipher " "compatible strong"
check "blinkvale-cli report --l" "--landscape"
check "blinkvale-cli simulate --scotoma 10,5,3 --fix" "--fixation-sd"
check "blinkvale-cli info " "eyes left.vft right.vft"
check "blinkvale-cli evaluate --json l" "left.vft"
check "blinkvale-cli --v" "--version"
# A value is not taken for a command: "--password export" stays in info.
check "blinkvale-cli info --password export --j" "--json"

if [ "$failures" -ne 0 ]; then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "completion: all cases answered as expected"
