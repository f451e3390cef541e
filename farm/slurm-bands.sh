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
start=$EPOCHREALTIME

usage() {
    echo "usage: $me [-n BANDS] [--wait] [ray options] SCENE.ray OUT.png [-- SBATCH OPTIONS]"
    cat <<'EOF'
  -n BANDS         number of bands (default: twice the CPUs of the cluster; at most one a row)
  --wait           wait for the picture: exit status 0 once OUT.png is written, 1 if it is not
                   or if a band can never start (its jobs are then cancelled)
  ray options      every render option of ray (ray --render-options lists them), given to
                   every band: -w WIDTH, -r DEPTH, -a, --accel S, --camera TEXT...; -t THREADS
                   is 1 a band unless given, and as many CPUs a task (at most the largest
                   node's); before the names as for ray (or after them)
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
# shellcheck source=farm/band-options.sh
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

# Threads a band: one unless -t says otherwise, and a CPU a thread. The options are read with
# their values joined ("-t4").
threads=
for o in "${opts[@]}"; do
    case $o in
        -t?*) threads=${o:2} ;;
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

# The cluster's nodes as "NAME CPUS" lines, each node once (a node may be in many partitions).
# This is also the check that the cluster answers, before anything is written: Slurm's own
# words say why it does not.
if [ -n "${SLURM_CONF:-}" ] && [ ! -f "$SLURM_CONF" ]; then
    fail "cannot reach the Slurm cluster: SLURM_CONF names '$SLURM_CONF', which is not a file"
fi
if ! reply=$(sinfo -h -N -o 'node %N %c' 2>&1); then
    echo "$me: cannot reach the Slurm cluster; nothing submitted" >&2
    grep -v '^node ' <<<"$reply" | sed 's/^/  /' >&2 || true
    exit 1
fi
nodes=$(sed -n 's/^node //p' <<<"$reply" | sort -u)
[ -n "$nodes" ] || fail "the Slurm cluster has no nodes (sinfo lists none); nothing submitted"

# A task gets its CPUs on one node: more than the largest has would wait for ever.
read -r big_node big_cpus < <(sort -k2,2nr <<<"$nodes" | head -n 1)
if ((threads > big_cpus)); then
    fail "-t $threads asks for $threads CPUs a band, but the largest node, $big_node, has" \
        "$big_cpus; nothing submitted"
fi

if [ -z "$bands" ]; then
    # Twice the cluster's CPUs.
    bands=$(awk '{ n += $2 } END { print 2 * n }' <<<"$nodes")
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

# The jobs' states as "ID STATE PARTITION REASON" lines, array tasks as ARRAY_K; finished jobs
# stay listed for Slurm's MinJobAge (5 minutes by default).
states() {
    squeue -h -r -t all -j "$array,$stack" -o '%i %T %P %r' 2>/dev/null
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

# What a pending reason means when it cannot resolve itself: the request does not fit the
# partition or the account as they are configured, or Slurm has held the job after failed
# starts, so only a change by a person lets it start. Nothing for the reasons that pass as
# other jobs end, nodes come back or time goes by (Resources, Priority, Dependency, BeginTime,
# the aggregate limits of an account), nor for a hold or a partition that is down, which
# someone set and will lift.
never_starts() {
    local partition=$1 reason=$2
    case $reason in
        PartitionConfig)
            echo "it asks for more than partition '$partition' allows (CPUs, memory or nodes)" ;;
        PartitionNodeLimit)
            echo "it asks for more nodes than partition '$partition' allows or has" ;;
        PartitionTimeLimit) echo "its time limit is longer than partition '$partition' allows" ;;
        BadConstraints) echo "no node has the features or resources it asks for" ;;
        InvalidAccount | AccountNotAllowed) echo "its account may not use partition '$partition'" ;;
        InvalidQOS | QOSNotAllowed) echo "its QOS may not use partition '$partition'" ;;
        AssocMax*PerJob* | AssocMax*PerNode | QOSMax*PerJob* | QOSMax*PerNode | QOSMin*)
            echo "it breaks a limit a job of its account or QOS has" ;;
        DependencyNeverSatisfied) echo "it depends on a job that did not succeed" ;;
        JobHoldMaxRequeue | "launch failed requeued held"*)
            echo "Slurm held it after it failed to start" ;;
    esac
}

# Whether a node of these partitions (comma-separated) is up: not down, drained, draining,
# failed or not responding. A node powered down to save energy counts, as Slurm starts it.
node_up() {
    sinfo -h -N -p "$1" -o '%t' 2>/dev/null |
        grep -Evq '^(down|drain|drng|fail|failg|inval|unk|futr|npc)|[*]$'
}

stop_run() {
    scancel "$array" "$stack" 2>/dev/null || true
    # Wait for the tasks to end before their folder goes.
    local i
    for ((i = 0; i < 100; i++)); do
        states | grep -Eq '^[^ ]+ (RUNNING|COMPLETING|PENDING|CONFIGURING|REQUEUED) ' || break
        sleep 0.2
    done
}

# A band's rows, as "rows FIRST-LAST".
rows_of() {
    echo "rows $(($1 * height / bands))-$((($1 + 1) * height / bands - 1))"
}

interrupted() {
    [ -z "$tty" ] || echo >&2
    echo "$me: stopped waiting; the jobs go on (scancel $array $stack cancels them)" >&2
    work=
    exit 1
}
trap interrupted INT TERM HUP

# On a terminal, a line that shows the bands done, running and waiting, as ray's own progress
# line does; the time taken on standard output at the end, as ray-render-bands prints it.
tty=
[ ! -t 2 ] || tty=1
seconds_since() {
    awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'
}
progress() {
    [ -n "$tty" ] || return 0
    local line="$me: $1 / $bands bands done"
    ((${2} == 0)) || line+=", $2 running"
    ((${3} == 0)) || line+=", $3 waiting${4:+ ($4)}"
    printf '\r%s, %s s so far\033[K' "$line" "$(seconds_since "$start")" >&2
}
end_progress() {
    [ -z "$tty" ] || echo >&2
}

# A band that ends so did not render (a band whose host is lost runs again: it is PENDING).
ended='FAILED|CANCELLED|TIMEOUT|OUT_OF_MEMORY|NODE_FAIL|BOOT_FAIL|DEADLINE|PREEMPTED'
misses=0
# Since when no job of the run runs while some wait and no node of their partitions is up.
none_up_since=
nodes_down=
while :; do
    # Unknown jobs make squeue fail: the controller forgot them, finished or not, after
    # MinJobAge; or it cannot be reached for a while.
    if ! list=$(states) || [ -z "$list" ]; then
        misses=$((misses + 1))
        if ((misses >= 30)); then
            end_progress
            [ -f "$out_dir/$out_name" ] && [ ! -d "$work" ] && { work=; exit 0; }
            fail "Slurm no longer answers for jobs $array and $stack; '$out' not written"
        fi
        sleep 1
        continue
    fi
    misses=0
    bands_list=$(grep "^${array}_[0-9]* " <<<"$list") || true
    done_count=$(grep -c '^[^ ]* COMPLETED ' <<<"$bands_list") || true
    running=$(grep -Ec '^[^ ]* (RUNNING|COMPLETING|CONFIGURING) ' <<<"$bands_list") || true
    waiting_list=$(grep -E '^[^ ]* (PENDING|REQUEUED|SUSPENDED|REQUEUE_HOLD|REQUEUE_FED) ' \
        <<<"$bands_list") || true
    waiting=0
    [ -z "$waiting_list" ] || waiting=$(wc -l <<<"$waiting_list")
    first_reason=$(head -n 1 <<<"$waiting_list" | cut -d' ' -f4-)
    short_reason=$first_reason
    [ "$short_reason" != None ] || short_reason=
    ((${#short_reason} <= 32)) || short_reason="${short_reason:0:29}..."
    progress "$done_count" "$running" "$waiting" "$short_reason"

    failed=$(grep -E "^[^ ]+ ($ended) " <<<"$bands_list" | head -n 1) || true
    if [ -n "$failed" ]; then
        end_progress
        read -r id state _ <<<"$failed"
        k=${id#"${array}"_}
        message=$(band_message "$k")
        stop_run
        echo "$me: band $k ($(rows_of "$k")) $(how_ended "$state"); the run is cancelled" \
            "and '$out' not written" >&2
        [ -z "$message" ] || sed 's/^/  /' <<<"$message" >&2
        exit 1
    fi

    # A wait that cannot end: a reason that does not resolve itself, or no node up for long.
    read -r _ stack_state _ < <(grep "^$stack " <<<"$list") || true
    # The jobs that wait: the bands, and the stacking once nothing holds it but nodes.
    pending=$waiting_list
    if ((waiting == 0)) && [ "$stack_state" = PENDING ]; then
        pending=$(grep "^$stack PENDING " <<<"$list" | grep -v ' Dependency$') || true
    fi
    stuck=
    while read -r id state partition reason; do
        [ -n "$id" ] || continue
        why=$(never_starts "$partition" "$reason")
        if [ -n "$why" ]; then
            stuck="$id|$reason|$why"
            break
        fi
    done < <(printf '%s\n' "$waiting_list" "$(grep "^$stack PENDING " <<<"$list" || true)")
    if [ -z "$stuck" ] && [ "$running" -eq 0 ] && [ -n "$pending" ]; then
        partitions=$(cut -d' ' -f3 <<<"$pending" | tr ',' '\n' | sort -u | paste -sd,)
        if node_up "$partitions"; then
            none_up_since=
        elif [ -z "$none_up_since" ]; then
            none_up_since=$EPOCHREALTIME
        elif (($(seconds_since "$none_up_since" | cut -d. -f1) >= 10)); then
            read -r id _ _ reason <<<"$(head -n 1 <<<"$pending")"
            stuck="$id|$reason|no node of partition '$partitions' is up"
            # The nodes' states and the reasons Slurm keeps for them.
            nodes_down=$(sinfo -h -R -p "$partitions" -o '%N %T: %E' 2>/dev/null) || true
        fi
    else
        none_up_since=
    fi
    if [ -n "$stuck" ]; then
        end_progress
        IFS='|' read -r id reason why <<<"$stuck"
        if [ "$id" = "$stack" ]; then
            what="the stacking"
        else
            k=${id#"${array}"_}
            what="band $k ($(rows_of "$k"))"
        fi
        stop_run
        echo "$me: $what cannot start: $why; the run is cancelled and '$out' not written" >&2
        echo "  Slurm's reason: $reason" >&2
        [ -z "$nodes_down" ] || sed 's/^/  /' <<<"$nodes_down" >&2
        exit 1
    fi

    case $stack_state in
        "" | PENDING | RUNNING | CONFIGURING | COMPLETING | REQUEUED | SUSPENDED) ;;
        COMPLETED)
            end_progress
            [ -f "$out_dir/$out_name" ] || fail "the stacking ended but '$out' is not there"
            work=
            echo "total time = $(awk -v a="$start" -v b="$EPOCHREALTIME" \
                'BEGIN { printf "%.3f", b - a }') seconds"
            exit 0
            ;;
        *)
            end_progress
            message=$(tail -n 5 "$work/stack.log" 2>/dev/null) || true
            stop_run
            echo "$me: the stacking $(how_ended "$stack_state"); '$out' not written" >&2
            [ -z "$message" ] || sed 's/^/  /' <<<"$message" >&2
            exit 1
            ;;
    esac
    sleep 1
done
