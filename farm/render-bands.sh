#!/usr/bin/env bash
# Renders one picture as bands of rows, each band a GNU parallel job on this computer or, with
# -S, on the hosts of an ssh login file, then stacks the bands into the whole picture. Bands
# are exact: the result has the pixels a single `ray` run with the same options writes.
#
# The scene and the files it names (double-quoted names that exist relative to its folder) are
# copied to a work folder, and to each host, keeping their relative paths; every render runs
# from the scene's folder with relative names, as `ray` reads any argument starting with `-`
# or `/` as an option.
set -euo pipefail

# Named as installed (the package's name for this script), in every message.
me=ray-render-bands
ray=${RAY:-ray}
start=$EPOCHREALTIME

usage() {
    echo "usage: $me [-n BANDS] [-S SSHLOGINFILE] [ray options] SCENE.ray OUT.png"
    cat <<'EOF'
  -n BANDS         number of bands (default: twice this computer's cores; at most one a row)
  -S SSHLOGINFILE  render on the hosts of this GNU parallel login file instead of here
  ray options      every render option of ray (ray --render-options lists them), given to
                   every band: -w WIDTH, -r DEPTH, -a, --accel S, --camera TEXT...; -t THREADS
                   is 1 a band unless given; before the names as for ray (or after them)
  --               end the options: the next two arguments are the scene and the output
  -h, --help       print this help and exit
  --version        print the version and exit
The program is $RAY (default: ray), the same on every host.
EOF
}

# The shared command line and messages: beside this script in the source tree, in the
# package's data folder once installed.
lib=$(dirname -- "$(realpath -- "${BASH_SOURCE[0]}")")
[ -f "$lib/band-options.sh" ] || lib=$lib/../share/ray-tracer
# shellcheck source=farm/band-options.sh
. "$lib/band-options.sh"

declare -A own=()
own_values=S
read_band_command_line "$@"
loginfile=${own[-S]:-}
[ -n "$bands" ] || bands=$(($(nproc) * 2))

[ -f "$scene" ] || fail "no scene file '$scene'"
command -v parallel >/dev/null || fail "GNU parallel is needed (Debian package parallel)"
if [ -n "$loginfile" ]; then
    [ -f "$loginfile" ] || fail "no ssh login file '$loginfile'"
    # ':' (this computer without ssh) would get none of the copied files.
    ! grep -Eq '^[[:space:]]*([0-9]+/)?:[[:space:]]*$' -- "$loginfile" ||
        fail "'$loginfile': the login ':' is not supported; name this computer by ssh (localhost)"
    command -v rsync >/dev/null || fail "rsync is needed to copy files to the hosts"
    loginfile=$(realpath -- "$loginfile")
fi
# A program path must stay valid after the changes of folder below (and on the hosts).
if [[ $ray == */* ]]; then
    ray=$(realpath -s -- "$ray")
fi
command -v "$ray" >/dev/null || fail "cannot run '$ray' (set RAY to the program)"

# The output's folder, resolved now from the caller's folder; ray later gets a relative name.
out_dir=$(cd -- "$(dirname -- "$out")" 2>/dev/null && pwd -P) ||
    fail "no folder for the output '$out'"
out_path=$out_dir/$(basename -- "$out")

work=$(mktemp -d "${TMPDIR:-/tmp}/ray-bands.XXXXXX")
work=$(cd "$work" && pwd -P)
# The hosts' work folder: another name than ours, so a host that is this computer keeps both.
remote_work=/tmp/ray-bands-job.$(uname -n).${work##*.}
hosts_used=
cleanup() {
    if [ -n "$hosts_used" ]; then
        parallel --nonall --slf "$loginfile" "rm -rf $(shq "$remote_work")" \
            </dev/null >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The files the scene names, as written (normalised), relative to the scene's folder.
scene_dir=$(cd -- "$(dirname -- "$scene")" && pwd -P)
declare -A seen=()
files=()
up=0
while IFS= read -r name; do
    name=${name#\"}
    name=${name%\"}
    if [ -z "$name" ] || [[ $name == /* ]] || [ ! -f "$scene_dir/$name" ]; then
        continue
    fi
    rel=$(realpath -s -m --relative-to="$scene_dir" -- "$scene_dir/$name")
    [ -z "${seen[$rel]:-}" ] || continue
    seen[$rel]=1
    files+=("$rel")
    # Names that climb out of the scene's folder need that many of its parent folders.
    n=0
    rest=$rel
    while [[ $rest == ../* ]]; do
        n=$((n + 1))
        rest=${rest#../}
    done
    if ((n > up)); then up=$n; fi
done < <(grep -o '"[^"]*"' -- "$scene" || true)

# The copy, in one folder (one transfer a host), mirrors the last `up` folders of the scene's
# path, so that climbing names resolve alike.
sub=scene
d=$scene_dir
for ((i = 0; i < up; i++)); do
    sub=scene/$(basename -- "$d")${sub#scene}
    d=$(dirname -- "$d")
done
root=$work/job
here=$root/$sub
mkdir -p "$here"
scene_name=$(basename -- "$scene")
cp -- "$scene" "$here/$scene_name"
for rel in "${files[@]}"; do
    dest=$(realpath -s -m -- "$here/$rel")
    mkdir -p "$(dirname -- "$dest")"
    cp -- "$scene_dir/$rel" "$dest"
done
scene_arg=$scene_name
[[ $scene_arg != -* ]] || scene_arg=./$scene_arg

size=$(cd "$here" && "$ray" "${opts[@]}" -i "$scene_arg") || exit 1
read -r _ height <<<"$size"
[[ $height =~ ^[1-9][0-9]*$ ]] || fail "unexpected picture size '$size'"
((bands <= height)) || bands=$height

# Even bands: band k holds rows k*H/n .. (k+1)*H/n - 1.
names=()
for ((k = 0; k < bands; k++)); do
    printf '%d\t%d-%d\n' "$k" $((k * height / bands)) $(((k + 1) * height / bands - 1))
    names+=("band-$k.png")
done >"$work/bands.txt"

# A band's render, "bash band.sh K FIRST-LAST", in a file sent with the scene: GNU parallel
# would replace "{}" and its like anywhere in a command it is given, even within quotes, and a
# render option's value may hold them. One thread a band by default: GNU parallel already runs
# one band a core.
render="$(shq "$ray") -t 1"
for o in "${opts[@]}"; do
    render+=" $(shq "$o")"
done
cat >"$root/band.sh" <<EOF
cd $(shq "$sub") && exec $render -y "\$2" $(shq "$scene_arg") "band-\$1.png"
EOF

par=(parallel --colsep '\t' -a "$work/bands.txt" --halt 'now,fail=1')
if [ -n "$loginfile" ]; then
    # The hosts' work folder goes as a whole at the end (see cleanup), which takes fewer ssh
    # logins than GNU parallel's --cleanup.
    par+=(--slf "$loginfile" --workdir "$remote_work" --basefile scene --basefile band.sh
        --return "$sub/band-{1}.png")
fi

[ -z "$loginfile" ] || hosts_used=1
# The bands' own "total time" lines are left out; their messages pass through.
(cd "$root" && "${par[@]}" "bash band.sh {1} {2}" </dev/null >/dev/null) ||
    fail "a band failed to render; '$out' not written"
for name in "${names[@]}"; do
    [ -f "$here/$name" ] || fail "band $name did not come back; '$out' not written"
done

out_rel=$(realpath -s -m --relative-to="$here" -- "$out_path")
(cd "$here" && "$ray" -m "$out_rel" "${names[@]}" >/dev/null) || exit 1
awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "total time = %.3f seconds\n", b - a }'
