# shellcheck shell=bash
# The command line and messages of the band runners (ray-render-bands, ray-slurm-bands), read
# by both with `.`. The runner sets `me` (its installed name) and `ray` (the program), and
# defines `usage` before it reads its command line with read_band_command_line.

fail() {
    echo "$me: $*" >&2
    exit 1
}

bad_usage() {
    echo "$me: $*" >&2
    usage >&2
    exit 1
}

# POSIX single quotes, for a command that another shell reads.
shq() {
    printf "'%s'" "${1//\'/\'\\\'\'}"
}

# The version is the program's: both come in one package.
version() {
    local v
    v=$("$ray" --version 2>/dev/null) || fail "cannot run '$ray' (set RAY to the program)"
    echo "$me ${v#ray }"
}

# Refuses a value of -r, -w or -t (the option $1, the value $2) that is not a whole decimal
# number, as ray would, before anything is read or written.
check_whole_number() {
    [[ $2 =~ ^[+-]?[0-9]+$ ]] || fail "invalid value '$2' for option $1: give a whole number"
    # ray -i, which the runners call first, reads no thread count: refused here, not by a band.
    [[ $1 != -t || $2 =~ ^\+?0*[1-9] ]] ||
        fail "invalid value '$2' for option -t: the thread count must be at least 1"
}

# ray's render options, read from `ray --render-options` (a line a option: its spelling, then
# " VALUE" when it takes one): render_option[SPELLING] is "value" or "flag". Read once, when
# the first option is met, so that an option added to ray reaches the bands with no change here.
declare -A render_option=()
read_render_options() {
    ((${#render_option[@]} == 0)) || return 0
    local table line
    command -v "$ray" >/dev/null || fail "cannot run '$ray' (set RAY to the program)"
    table=$("$ray" --render-options 2>/dev/null) || table=
    [ -n "$table" ] ||
        fail "'$ray' does not list its render options (ray --render-options): it is older" \
            "than $me; set RAY to the ray of this package"
    while IFS= read -r line; do
        [[ $line =~ ^(-[[:alnum:]]|--[[:alnum:]][[:alnum:]-]*)( VALUE)?$ ]] ||
            fail "'$ray --render-options' printed '$line', not an option"
        if [ -n "${BASH_REMATCH[2]}" ]; then
            render_option[${BASH_REMATCH[1]}]=value
        else
            render_option[${BASH_REMATCH[1]}]=flag
        fi
    done <<<"$table"
}

# Reads ray's render option at args[i] (with its value, joined or the next argument) into opts,
# in the form given to ray: "-Xvalue", "--name=value" or the flag, and moves i past it. A long
# option's value joined with "=" survives every shell between here and ray, whatever it holds.
take_render_option() {
    local o=${args[i]} name value='' joined=''
    case $o in
        --*=*) name=${o%%=*} value=${o#*=} joined=1 ;;
        --*) name=$o ;;
        -??*) name=${o:0:2} value=${o:2} joined=1 ;;
        *) name=$o ;;
    esac
    read_render_options
    case ${render_option[$name]:-}${joined:+=} in
        flag) opts+=("$o"); i=$((i + 1)); return ;;
        value | value=) ;;
        *) bad_usage "unknown option $o" ;;
    esac
    i=$((i + 1))
    if [ -z "$joined" ]; then
        ((i < ${#args[@]})) || bad_usage "option $name needs a value"
        value=${args[i]}
        # A letter's value that begins with "-" is the next option, as ray reads it, unless
        # it is a negative number: that is plainly a value, and given to ray attached, as ray
        # takes it. A long option takes the next argument whatever it is.
        [[ $name == --* || $value != -* || $value =~ ^-[0-9]+$ ]] ||
            bad_usage "option $name needs a value"
        i=$((i + 1))
    fi
    case $name in
        -[rwt]) check_whole_number "$name" "$value" ;;
    esac
    if [[ $name == --* ]]; then
        opts+=("$name=$value")
    else
        opts+=("$name$value")
    fi
}

# Reads the command line into bands (-n, empty when not given), opts (ray's render options),
# scene, out, own (the runner's own options: own[-X]=VALUE for the letters in own_values, and
# own[--NAME]=1 for the flags in own_flags) and rest_args (what follows a `--` after the names,
# when the runner sets takes_rest=1).
read_band_command_line() {
    local args=("$@") i=0 o value
    bands=
    opts=()
    rest_args=()
    own=()
    # Before the names: the runner's options and ray's render options, read as ray reads them
    # (a value joined to its letter or as the next argument).
    while ((i < ${#args[@]})); do
        o=${args[i]}
        case $o in
            --help | -h) usage; exit 0 ;;
            --version) version; exit 0 ;;
            --) i=$((i + 1)); break ;;
            -[n${own_values:-}])
                ((i + 1 < ${#args[@]})) || bad_usage "option $o needs a value"
                value=${args[i + 1]}
                i=$((i + 2))
                ;;
            -[n${own_values:-}]?*)
                value=${o:2}
                o=${o:0:2}
                i=$((i + 1))
                ;;
            -[yim]*) bad_usage "'$o' is not a render option: bands are this script's work" ;;
            -?*)
                if [[ " ${own_flags:-} " == *" $o "* ]]; then
                    own[$o]=1
                    i=$((i + 1))
                else
                    take_render_option
                fi
                continue
                ;;
            *) break ;;
        esac
        if [ "$o" = -n ]; then
            bands=$value
        else
            own[$o]=$value
        fi
    done
    ((i + 2 <= ${#args[@]})) || bad_usage "a scene and an output name are needed"
    scene=${args[i]}
    out=${args[i + 1]}
    i=$((i + 2))

    if [ -n "$bands" ]; then
        [[ $bands =~ ^[+-]?[0-9]+$ ]] ||
            fail "invalid value '$bands' for option -n: give a whole number"
        [[ $bands =~ ^\+?0*[1-9] ]] ||
            bad_usage "the number of bands must be at least 1, not '$bands'"
        # Leading zeros are no octal; more bands than rows become one a row anyway, so a number
        # too large for the shell is clamped.
        bands=${bands#+}
        while [[ $bands == 0* ]]; do bands=${bands#0}; done
        ((${#bands} <= 9)) || bands=999999999
    fi

    # After the names: only ray's render options (a stray name would end ray's options and be
    # read as the scene, and the band options belong to the runner), then the runner's rest.
    # ray's "/" forms of its letters ("/a", "/w 40", "/w40") are read as the "-" ones.
    while ((i < ${#args[@]})); do
        o=${args[i]}
        case $o in
            --)
                if [ "${takes_rest:-}" = 1 ]; then
                    rest_args=("${args[@]:i+1}")
                    break
                fi
                bad_usage "unexpected argument '$o' (only ray options may follow the output)"
                ;;
            [-/][yim]*) bad_usage "'$o' is not a render option: bands are this script's work" ;;
            /[[:alnum:]] | /[[:alnum:]][0-9+-]*)
                read_render_options
                # Any other name that begins with "/" is a full path: a stray name.
                [ -n "${render_option[-${o:1:1}]:-}" ] ||
                    bad_usage "unexpected argument '$o' (only ray options may follow the output)"
                args[i]=-${o:1}
                ;;
            -?*) ;;
            *) bad_usage "unexpected argument '$o' (only ray options may follow the output)" ;;
        esac
        take_render_option
    done
}
