#!/usr/bin/env bash
# Loads the bash completion of brevimo into this non-interactive bash and
# checks what it offers for a table of command lines, as bash would ask it
# at a <TAB>.
# Usage: bash_completion_test.sh COMPLETION_FILE
set -u

# shellcheck source=/dev/null
source "$1" || { echo "cannot load $1"; exit 1; }

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir subdir
touch a.txt b.bin secret.key otp-notes.txt

# Completions LINE: splits LINE into words as bash does by default (blanks,
# and '=' as a word of its own, on which the cursor stands after "--opt="), sets the completion variables for a cursor
# at the end, calls the function and prints the offers sorted, on one line.
completions() {
    local line=$1 spaced
    spaced=${line//=/ = }
    read -r -a COMP_WORDS <<<"$spaced"
    [[ $line == *[[:space:]] ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _brevimo brevimo "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ' -
}

failures=0
check() {
    local line=$1 expected=$2 got
    got=$(completions "$line")
    if [[ $got == "$expected" ]]; then
        echo "ok: '$line' -> $got"
    else
        echo "FAILED: '$line' offered '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

complete -p brevimo >/dev/null 2>&1 || { echo "FAILED: no completion registered for brevimo"; failures=1; }

# Commands and subcommands.
check 'brevimo o' 'otp'
check 'brevimo ' 'hmac-sha256 otp password sha256 token'
check 'brevimo otp ' 'code import new show verify'
check 'brevimo otp show --h' '--help --hotp'
check 'brevimo otp show --secret-file s' 'secret.key subdir'
check 'brevimo password h' 'hash'
check 'brevimo token ' 'new verify'
# Options, of the program and of a command.
check 'brevimo sha256 --' '--binary --check --help --ignore-missing --jobs --quiet --status --strict --tag --text --version --warn --zero'
check 'brevimo --' '--help --version'
check 'brevimo otp code --al' '--algorithm'
check 'brevimo otp verify 123456 --w' '--window'
# Values of options: fixed sets, files, free text.
check 'brevimo otp code --algorithm ' 'sha1 sha256 sha512'
check 'brevimo otp new --digits=' '6 7 8'
check 'brevimo otp code --scheme=e' 'engine'
check 'brevimo otp code --secret-file s' 'secret.key subdir'
check 'brevimo hmac-sha256 --key-file=s' 'secret.key subdir'
check 'brevimo otp new --issuer ' ''
check 'brevimo sha256 --jobs=' ''
# File operands; a file named like a command stays a file, and an option's
# value is not taken for a command.
check 'brevimo sha256 ' 'a.txt b.bin otp-notes.txt secret.key subdir'
check 'brevimo sha256 -c a' 'a.txt'
check 'brevimo sha256 o' 'otp-notes.txt'
check 'brevimo hmac-sha256 --key-file otp o' 'otp-notes.txt'
check 'brevimo sha256 -- --' ''
check 'brevimo sha256 -j 2 o' 'otp-notes.txt'
# Names as they are, never glob-expanded: x[12] would match x1.
mkdir glob && touch 'glob/x[12]' glob/x1
check 'brevimo sha256 glob/x' 'glob/x1 glob/x[12]'
# A command without file operands offers its options.
check 'brevimo otp code --secret-file secret.key ' \
    '--algorithm --count --counter --digits --help --hex --hotp --now --period --scheme --secret-file --start --time -h'
# A folder where one is expected; the forms of a stored password.
check 'brevimo otp import --secret-dir s' 'subdir'
check 'brevimo password hash --format ' 'brevimo django passlib'

if ((failures > 0)); then
    echo "$failures completion(s) wrong"
    exit 1
fi
echo "all completions as expected"
