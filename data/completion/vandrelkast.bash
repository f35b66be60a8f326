# Bash completion for the VandrelKast commands. Installed once under each command's
# name, as bash-completion loads a command's completion by that name.

# --target T: local, wine:PREFIX, windows:ROOT, store:DIR, the folders completed after the colon.
_vandrelkast_target_values() {
    local cur=$1
    case "$cur" in
        wine:* | windows:* | store:*)
            local kind=${cur%%:*} folder=${cur#*:}
            mapfile -t COMPREPLY < <(compgen -d -P "$kind:" -- "$folder")
            compopt -o nospace -o filenames 2>/dev/null
            ;;
        *)
            mapfile -t COMPREPLY < <(compgen -W 'local wine: windows: store:' -- "$cur")
            [[ ${COMPREPLY[0]} == *: ]] && compopt -o nospace 2>/dev/null
            ;;
    esac
    # Bash splits words at ':'; bash-completion then wants the replies without the part before it.
    declare -F __ltrim_colon_completions >/dev/null && __ltrim_colon_completions "$cur"
}

_vandrelkast_complete() {
    # shellcheck disable=SC2034  # _init_completion fills all four
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -n := || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
    fi
    local command=${COMP_WORDS[0]##*/} options=''

    case "$prev" in
        --target)
            _vandrelkast_target_values "$cur"
            return ;;
        --user | --name | --address | --reason | --exclude | --exclude-dir | --max-size | --extensions)
            return ;;
        --action)
            mapfile -t COMPREPLY < <(compgen -W 'report ask heal delete rename' -- "$cur")
            return ;;
        --quarantine)
            mapfile -t COMPREPLY < <(compgen -W 'list restore purge' -- "$cur")
            return ;;
        --database | -d | --log | -f)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
    esac

    case "$command" in
        vandrelkast) options='/s --target --user --help --version' ;;
        vkscan)
            options='--database -d --clamav --threads --action --move --max-size --extensions --exclude --exclude-dir -f --log
                     -i --infected -r --recursive --no-summary --quiet --quarantine --farwatch --help --version' ;;
        vkrepair | vklog) options='--target --user --help --version' ;;
        vkinfo) options='--help --version' ;;
        vksubmit) options='--name --address --reason --help --version' ;;
        vksig)
            if [[ $COMP_CWORD -eq 1 ]]; then
                mapfile -t COMPREPLY < <(compgen -W 'build dump decrypt crc32 md5 add --help --version' -- "$cur")
                return
            fi ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _vandrelkast_complete vandrelkast vkscan vksig vkrepair vkinfo vklog vksubmit
