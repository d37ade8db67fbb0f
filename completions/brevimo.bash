# bash completion for brevimo                              -*- shell-script -*-
#
# Commands, subcommands, options, the values of options that take a fixed
# set, and file names where a file is expected. Self-contained: it needs
# none of the bash-completion package's helpers, so it also works when
# sourced by hand (". brevimo.bash").
#
# The tables below follow the help texts; tests/docs checks that every
# command and option of `brevimo ... --help` is named here.

# _brevimo_subcommands PATH: the commands that may follow PATH ("" is the
# program itself, "otp" the otp group).
_brevimo_subcommands()
{
    case $1 in
        '') echo 'sha256 hmac-sha256 password otp token' ;;
        password) echo 'hash verify' ;;
        otp) echo 'new show import code verify' ;;
        token) echo 'new verify' ;;
    esac
}

# _brevimo_options PATH: the options of the command at PATH.
_brevimo_options()
{
    case $1 in
        '') echo '-h --help --version' ;;
        sha256)
            echo '-b --binary -c --check --tag -t --text -z --zero -j --jobs' \
                '--ignore-missing --quiet --status --strict -w --warn -h --help --version' ;;
        hmac-sha256)
            echo '--key-file -b --binary -c --check --tag -t --text -z --zero -j --jobs' \
                '--ignore-missing --quiet --status --strict -w --warn -h --help' ;;
        'password hash') echo '--iterations --format -h --help' ;;
        'password verify') echo '--stored-file -h --help' ;;
        'otp new')
            echo '--issuer --account --digits --algorithm --period --secret-file --png' \
                '--force -h --help' ;;
        'otp show')
            echo '--secret-file --issuer --account --digits --algorithm --period --hotp' \
                '--counter --png --record --force -h --help' ;;
        'otp import') echo '--secret-file --secret-dir --force -h --help' ;;
        'otp code')
            echo '--secret-file --hex --hotp --counter --count --digits --algorithm' \
                '--period --start --time --now --scheme -h --help' ;;
        'otp verify')
            echo '--secret-file --window --hex --hotp --counter --digits --algorithm' \
                '--period --start --time --now --scheme -h --help' ;;
        'token new') echo '--user --role --company --ttl --key-file --built-in-key -h --help' ;;
        'token verify') echo '--key-file --built-in-key -h --help' ;;
        *) echo '-h --help' ;;
    esac
}

# _brevimo_option_value OPTION: how the value of OPTION is completed, "@file"
# for a file name, "@dir" for a folder, "@any" for free text, or a list of
# words; fails for an option that takes no value.
_brevimo_option_value()
{
    case $1 in
        --key-file | --secret-file | --png | --stored-file | --record) echo '@file' ;;
        --secret-dir) echo '@dir' ;;
        --algorithm) echo 'sha1 sha256 sha512' ;;
        --format) echo 'brevimo passlib django' ;;
        --digits) echo '6 7 8' ;;
        --scheme) echo 'standard engine' ;;
        --iterations | --issuer | --account | --period | --time | --now | --window | \
            --counter | --count | --start | --user | --role | --company | --ttl | -j | --jobs)
            echo '@any' ;;
        *) return 1 ;;
    esac
}

# _brevimo_takes_files PATH: whether the command at PATH takes file operands.
_brevimo_takes_files()
{
    case $1 in
        sha256 | hmac-sha256) return 0 ;;
        *) return 1 ;;
    esac
}

_brevimo_complete_files()
{
    compopt -o filenames 2>/dev/null # only inside a completion; harmless elsewhere
    # mapfile, not COMPREPLY=($(...)): the words of a command substitution
    # would be glob-expanded, and a name such as x[12] never offered.
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_brevimo()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local path='' word option value options_ended='' i

    # Walk the words before the cursor: option values are skipped, and a
    # word that names a command of the current path extends the path.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $options_ended ]]; then
            continue
        elif [[ $word == -- ]]; then
            options_ended=1
        elif [[ $word == -?* ]]; then
            if _brevimo_option_value "$word" >/dev/null; then
                # "--opt value", or "--opt=value", which bash splits at '='
                if [[ ${COMP_WORDS[i + 1]} == = ]]; then
                    ((i += 2))
                else
                    ((i += 1))
                fi
            fi
        elif [[ " $(_brevimo_subcommands "$path") " == *" $word "* ]]; then
            path=${path:+$path }$word
        fi
    done

    # The value of an option: "--opt <TAB>", "--opt=<TAB>" or "--opt=x<TAB>".
    option=''
    if [[ $cur == = && $prev == --?* ]]; then
        option=$prev
        cur=''
    elif [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --?* ]]; then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $prev == -?* && -z $options_ended ]]; then
        option=$prev
    fi
    if [[ -n $option ]] && value=$(_brevimo_option_value "$option"); then
        case $value in
            @file) _brevimo_complete_files "$cur" ;;
            @dir)
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -d -- "$cur")
                ;;
            @any) COMPREPLY=() ;;
            *) COMPREPLY=($(compgen -W "$value" -- "$cur")) ;;
        esac
        return 0
    fi

    if [[ -z $options_ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_brevimo_options "$path")" -- "$cur"))
        return 0
    fi

    local subcommands
    subcommands=$(_brevimo_subcommands "$path")
    if [[ -n $subcommands ]]; then
        COMPREPLY=($(compgen -W "$subcommands" -- "$cur"))
    elif _brevimo_takes_files "$path"; then
        _brevimo_complete_files "$cur"
    else
        COMPREPLY=($(compgen -W "$(_brevimo_options "$path")" -- "$cur"))
    fi
    return 0
}

complete -F _brevimo brevimo
