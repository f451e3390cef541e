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

# Reads the command line into bands (-n, empty when not given), opts (ray's render options),
# scene, out, own (the runner's own options: own[-X]=VALUE for the letters in own_values, and
# own[--NAME]=1 for the flags in own_flags) and rest_args (what follows a `--` after the names,
# when the runner sets takes_rest=1).
read_band_command_line() {
    local o value i after=()
    bands=
    opts=()
    rest_args=()
    own=()
    # Before the names: the runner's options and ray's render options, read as ray reads them
    # (a value joined to its letter or as the next argument).
    while [ $# -gt 0 ]; do
        o=$1
        case $o in
            --help | -h) usage; exit 0 ;;
            --version) version; exit 0 ;;
            --) shift; break ;;
            -[nrwt${own_values:-}])
                [ $# -ge 2 ] || bad_usage "option $o needs a value"
                value=$2
                shift 2
                ;;
            -[nrwt${own_values:-}]?*)
                value=${o:2}
                o=${o:0:2}
                shift
                ;;
            -[aAbB]) opts+=("$o"); shift; continue ;;
            --cutoff=*) opts+=("$o"); shift; continue ;;
            --cutoff)
                [ $# -ge 2 ] || bad_usage "option $o needs a value"
                opts+=("$o=$2")
                shift 2
                continue
                ;;
            -[yim]*) bad_usage "'$o' is not a render option: bands are this script's work" ;;
            -?*)
                [[ " ${own_flags:-} " == *" $o "* ]] || bad_usage "unknown option $o"
                own[$o]=1
                shift
                continue
                ;;
            *) break ;;
        esac
        case $o in
            -n) bands=$value ;;
            -[rwt])
                # A value that begins with "-" is the next option, unless it is a negative
                # number: that is plainly a value, and given to ray attached, as ray takes it.
                [[ $value != -* || $value =~ ^-[0-9]+$ ]] || bad_usage "option $o needs a value"
                check_whole_number "$o" "$value"
                opts+=("$o$value")
                ;;
            *) own[$o]=$value ;;
        esac
    done
    [ $# -ge 2 ] || bad_usage "a scene and an output name are needed"
    scene=$1
    out=$2
    shift 2
    after=("$@")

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

    # After the names: only ray's options (a stray name would end ray's options and be read as
    # the scene, and the band options belong to the runner), then the runner's rest.
    for ((i = 0; i < ${#after[@]}; i++)); do
        o=${after[i]}
        case $o in
            --)
                if [ "${takes_rest:-}" = 1 ]; then
                    rest_args=("${after[@]:i+1}")
                    after=("${after[@]:0:i}")
                    break
                fi
                bad_usage "unexpected argument '$o' (only ray options may follow the output)"
                ;;
            [-/][rwt])
                i=$((i + 1))
                ((i < ${#after[@]})) || bad_usage "option $o needs a value"
                check_whole_number "$o" "${after[i]}"
                ;;
            -[rwt]?*) check_whole_number "${o:0:2}" "${o:2}" ;;
            --cutoff) i=$((i + 1)) ;;
            [-/][yim]*) bad_usage "'$o' is not a render option: bands are this script's work" ;;
            [-/]*) ;;
            *) bad_usage "unexpected argument '$o' (only ray options may follow the output)" ;;
        esac
    done
    opts+=("${after[@]}")
}
