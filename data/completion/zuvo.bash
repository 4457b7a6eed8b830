# bash completion of zuvo and zuvod: their switches, and files or names where a switch takes one.
_quorvel_switches()
{
    "$1" --help 2>/dev/null | grep -oE '(^|[[:space:]])(/[A-Z][A-Za-z]+|--[a-z][a-z-]+|-h)' | tr -d ' ' | sort -u
}

_quorvel()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case "$prev" in
    /WakeFile | --wake-file | /ShutdownFile | --shutdown-file | /LogFile | --log-file | --save | \
        --tls-cert | --tls-key | --broker-password-file | --broker-ca)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    /LogLevel | --log-level)
        COMPREPLY=($(compgen -W "-1 0 1 2" -- "$cur"))
        return
        ;;
    esac
    COMPREPLY=($(compgen -W "$(_quorvel_switches "${COMP_WORDS[0]}")" -- "$cur"))
}
complete -F _quorvel zuvo zuvod
