#!/usr/bin/env bash
# Renders one picture as bands of rows on a Slurm cluster: one job array with a task a band,
# and a stacking job that runs once every band has succeeded. Bands are exact: the result has
# the pixels a single `ray` run with the same options writes.
#
# The cluster's nodes share a file system with this computer: every band renders from the
# scene's own folder, and writes into a work folder of this run beside the output, which the
# stacking job removes once the output is written. A band writes under a name of its own
# attempt and renames it into place, so a band that runs again (its host lost) writes the same
# bytes under the same name, and a late write of a lost host reaches only this run's folder.
set -euo pipefail

# Named as installed (the package's name for this script), in every message.
me=ray-slurm-bands
ray=${RAY:-ray}

usage() {
    echo "usage: $me [-n BANDS] [--wait] [ray options] SCENE.ray OUT.png [-- SBATCH OPTIONS]"
    cat <<'EOF'
  -n BANDS         number of bands (default: twice the CPUs of the cluster; at most one a row)
  --wait           wait for the picture: exit status 0 once OUT.png is written, 1 if it is not
  ray options      given to every render: -w WIDTH, -r DEPTH, -t THREADS (default 1 a band,
                   and as many CPUs a task), -a/-A antialiasing, -b/-B BSP, --cutoff W; before
                   the names as for ray (or after them)
  -- SBATCH OPTIONS  after the names: given to every sbatch call (partition, time limit...)
  --               before the names: end the options, the next two are the scene and output
  -h, --help       print this help and exit
  --version        print the version and exit
Prints the job ids as "bands: ARRAY_JOB_ID" and "stacking: JOB_ID". The program is $RAY
(default: ray), under the same path on every node; the nodes share the scene's and the
output's folders with this computer.
EOF
}

# The shared command line and messages: beside this script in the source tree, in the
# package's data folder once installed.
lib=$(dirname -- "$(realpath -- "${BASH_SOURCE[0]}")")
[ -f "$lib/band-options.sh" ] || lib=$lib/../share/ray-tracer
# shellcheck source=scripts/band-options.sh
. "$lib/band-options.sh"

declare -A own=()
own_flags=--wait
takes_rest=1
read_band_command_line "$@"
sbatch_options=("${rest_args[@]}")
waiting=${own[--wait]:-}

[ -f "$scene" ] || fail "no scene file '$scene'"
for tool in sbatch squeue scancel scontrol sinfo; do
    command -v "$tool" >/dev/null || fail "$tool is needed (Debian package slurm-client)"
done
# A program path must stay valid on the nodes, which run the jobs from other folders.
if [[ $ray == */* ]]; then
    ray=$(realpath -s -- "$ray")
fi
command -v "$ray" >/dev/null || fail "cannot run '$ray' (set RAY to the program)"

# Threads a band: one unless -t says otherwise, and a CPU a thread.
threads=
for ((i = 0; i < ${#opts[@]}; i++)); do
    case ${opts[i]} in
        [-/]t) threads=${opts[i + 1]:-} ;;
        -t?*) threads=${opts[i]:2} ;;
    esac
done
[[ -z $threads || $threads =~ ^[1-9][0-9]{0,3}$ ]] ||
    bad_usage "the number of threads must be a whole number of at least 1, not '$threads'"
if [ -z "$threads" ]; then
    threads=1
    opts=(-t 1 "${opts[@]}")
fi

# Folders, resolved now from the caller's folder; ray gets relative names from the scene's.
scene_dir=$(cd -- "$(dirname -- "$scene")" && pwd -P)
scene_name=$(basename -- "$scene")
[[ $scene_name != -* ]] || scene_name=./$scene_name
out_dir=$(cd -- "$(dirname -- "$out")" 2>/dev/null && pwd -P) ||
    fail "no folder for the output '$out'"
out_name=$(basename -- "$out")

if [ -z "$bands" ]; then
    # Twice the cluster's CPUs, each node counted once (a node may be in many partitions).
    cpus=$(sinfo -h -N -o '%N %c' 2>/dev/null | sort -u | awk '{ n += $2 } END { print n + 0 }')
    ((cpus > 0)) || fail "cannot reach the cluster (sinfo found no CPUs); is Slurm running?"
    bands=$((cpus * 2))
fi

size=$(cd "$scene_dir" && "$ray" "${opts[@]}" -i "$scene_name") || exit 1
read -r _ height <<<"$size"
[[ $height =~ ^[1-9][0-9]*$ ]] || fail "unexpected picture size '$size'"
((bands <= height)) || bands=$height

work=$(mktemp -d "$out_dir/.$me.XXXXXX") || fail "cannot make a work folder in '$out_dir'"
work_rel=$(realpath -s -m --relative-to="$scene_dir" -- "$work")
[[ $work_rel != [-/]* ]] || work_rel=./$work_rel
cleanup() {
    if [ -n "$work" ]; then
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# A band task: band k holds rows k*H/n .. (k+1)*H/n - 1. Its first line in its log names the
# attempt (Slurm counts restarts), and ray's messages follow.
render="$(shq "$ray")"
for o in "${opts[@]}"; do
    render+=" $(shq "$o")"
done
cat >"$work/band.sh" <<EOF
#!/bin/bash
k=\$SLURM_ARRAY_TASK_ID
first=\$((k * $height / $bands))
last=\$(((k + 1) * $height / $bands - 1))
attempt=\$((\${SLURM_RESTART_COUNT:-0} + 1))
echo "band \$k, rows \$first-\$last: attempt \$attempt on \${SLURMD_NODENAME:-?}"
cd $(shq "$scene_dir") || exit 1
part=$(shq "$work_rel")/band-\$k.attempt-\$SLURM_JOB_ID-\$attempt.png
if ! $render -y "\$first-\$last" $(shq "$scene_name") "\$part" >/dev/null; then
    rm -f "\$part"
    exit 1
fi
mv -f "\$part" $(shq "$work_rel")/band-\$k.png
EOF

# The stacking: ray -m writes the output through a temporary file of its own.
names=""
for ((k = 0; k < bands; k++)); do
    names+=" band-$k.png"
done
cat >"$work/stack.sh" <<EOF
#!/bin/bash
cd $(shq "$work") || exit 1
$(shq "$ray") -m $(shq "../$out_name")$names >/dev/null || exit 1
cd .. && rm -rf $(shq "$work")
EOF

jobid() {
    [[ $1 =~ ^([0-9]+)(;.*)?$ ]] || return 1
    echo "${BASH_REMATCH[1]}"
}

# Slurm's own messages go through on failure. In log names, "%" starts one of Slurm's fields.
logs=${work//%/%%}
common=(--parsable --chdir="$work" "${sbatch_options[@]}")
reply=$(sbatch --array=0-$((bands - 1)) --requeue --cpus-per-task="$threads" \
    --job-name="ray-bands" --output="$logs/band-%a.log" "${common[@]}" "$work/band.sh") ||
    fail "the bands could not be submitted; '$out' not written"
array=$(jobid "$reply") || fail "sbatch replied '$reply', not a job id"
reply=$(sbatch --dependency=afterok:"$array" --kill-on-invalid-dep=yes --job-name="ray-stack" \
    --output="$logs/stack.log" "${common[@]}" "$work/stack.sh") || {
    scancel "$array" || true
    fail "the stacking could not be submitted; the bands are cancelled, '$out' not written"
}
stack=$(jobid "$reply") || {
    scancel "$array" || true
    fail "sbatch replied '$reply', not a job id; the bands are cancelled"
}
echo "bands: $array"
echo "stacking: $stack"

if [ -z "$waiting" ]; then
    # The jobs own the work folder from now on.
    work=
    exit 0
fi

# The jobs' states as "ID STATE" lines, array tasks as ARRAY_K; finished jobs stay listed for
# Slurm's MinJobAge (5 minutes by default).
states() {
    squeue -h -r -t all -j "$array,$stack" -o '%i %T' 2>/dev/null
}

# A band's message: its log without the attempt lines, the last few lines.
band_message() {
    local log=$work/band-$1.log
    [ -f "$log" ] || return 0
    grep -v '^band [0-9]*, rows .*: attempt ' -- "$log" | tail -n 5 || true
}

# A job's end in words.
how_ended() {
    case $1 in
        FAILED) echo "failed" ;;
        CANCELLED) echo "was cancelled" ;;
        TIMEOUT | DEADLINE) echo "ran out of time" ;;
        OUT_OF_MEMORY) echo "ran out of memory" ;;
        NODE_FAIL | BOOT_FAIL) echo "lost its node" ;;
        *) echo "ended ${1,,}" ;;
    esac
}

stop_run() {
    scancel "$array" "$stack" 2>/dev/null || true
    # Wait for the tasks to end before their folder goes.
    local i
    for ((i = 0; i < 100; i++)); do
        states | grep -Eq ' (RUNNING|COMPLETING|PENDING|CONFIGURING|REQUEUED)$' || break
        sleep 0.2
    done
}

interrupted() {
    echo >&2
    echo "$me: stopped waiting; the jobs go on (scancel $array $stack cancels them)" >&2
    work=
    exit 1
}
trap interrupted INT TERM HUP
tty=
[ ! -t 2 ] || tty=1
shown=
# A band that ends so did not render (a band whose host is lost runs again: it is PENDING).
ended='FAILED|CANCELLED|TIMEOUT|OUT_OF_MEMORY|NODE_FAIL|BOOT_FAIL|DEADLINE|PREEMPTED'
misses=0
while :; do
    # Unknown jobs make squeue fail: the controller forgot them, finished or not, after
    # MinJobAge; or it cannot be reached for a while.
    if ! list=$(states) || [ -z "$list" ]; then
        misses=$((misses + 1))
        if ((misses >= 30)); then
            [ -f "$out_dir/$out_name" ] && [ ! -d "$work" ] && { work=; exit 0; }
            fail "Slurm no longer answers for jobs $array and $stack; '$out' not written"
        fi
        sleep 1
        continue
    fi
    misses=0
    done_count=$(grep -c "^${array}_[0-9]* COMPLETED$" <<<"$list") || true
    failed=$(grep -E "^${array}_[0-9]+ ($ended)\$" <<<"$list" | head -n 1) || true
    if [ -n "$tty" ] && [ "$done_count" != "$shown" ]; then
        printf '\r%s: %d / %d bands done' "$me" "$done_count" "$bands" >&2
        shown=$done_count
    fi
    if [ -n "$failed" ]; then
        [ -z "$tty" ] || echo >&2
        read -r id state <<<"$failed"
        k=${id#"${array}"_}
        message=$(band_message "$k")
        stop_run
        echo "$me: band $k (rows $((k * height / bands))-$(((k + 1) * height / bands - 1)))" \
            "$(how_ended "$state"); the run is cancelled and '$out' not written" >&2
        [ -z "$message" ] || sed 's/^/  /' <<<"$message" >&2
        exit 1
    fi
    stack_state=$(grep "^$stack " <<<"$list" | awk '{ print $2 }') || true
    case $stack_state in
        "" | PENDING | RUNNING | CONFIGURING | COMPLETING | REQUEUED | SUSPENDED) ;;
        COMPLETED)
            [ -z "$tty" ] || echo >&2
            [ -f "$out_dir/$out_name" ] || fail "the stacking ended but '$out' is not there"
            work=
            exit 0
            ;;
        *)
            [ -z "$tty" ] || echo >&2
            message=$(tail -n 5 "$work/stack.log" 2>/dev/null) || true
            stop_run
            echo "$me: the stacking $(how_ended "$stack_state"); '$out' not written" >&2
            [ -z "$message" ] || sed 's/^/  /' <<<"$message" >&2
            exit 1
            ;;
    esac
    sleep 1
done
