#!/usr/bin/env bash
# farm/slurm-bands.sh end to end on a Slurm cluster of 16 nodes that the test starts on this
# computer (tests/farm/slurm_cluster.sh): a host that dies mid-band, runs that fail (a band
# that fails, requests that no node can take), and the command line's mistakes and a cluster
# that cannot be reached.
# Usage: slurm_bands_test.sh RAY_PROGRAM SOURCE_DIR host_dies|run_fails|usage
# Exit status 77 (skipped) without root or without Slurm and munge, which the cases with a
# cluster need. RAY_SLURM_LOOPBACK=1 runs the nodes on loopback ports instead of namespaces.
set -euo pipefail

RAY=$(realpath "$1")
src=$(realpath "$2")
case_name=$3
script=$src/farm/slurm-bands.sh

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

t=$(mktemp -d)
run=
cleanup() {
    [ -z "$run" ] || kill "$run" 2>/dev/null || true
    cluster_stop
    rm -rf "$t"
}
# shellcheck source=tests/farm/slurm_cluster.sh
. "$src/tests/farm/slurm_cluster.sh"
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

need_cluster() {
    local tool
    if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: the Slurm daemons of the test run as root" >&2
        exit 77
    fi
    for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol ss; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is missing (scripts/install-deps.sh installs it)" >&2
            exit 77
        fi
    done
    cluster_start "$t/cluster" 16 || fail "the cluster did not start"
    echo "cluster of ${#cluster_nodes[@]} nodes ($cluster_mode) up"
}

# The scene with its textures, in a folder of its own (the nodes share this file system).
scenes=$t/scenes
mkdir -p "$scenes/textures" "$t/out"
cp "$src/scenes/showcase.ray" "$scenes/"
cp "$src/scenes/textures/sky.png" "$src/scenes/textures/tiles.png" "$scenes/textures/"

# A job's field from scontrol (finished jobs stay known for some minutes).
job_field() {
    scontrol -o show job "$1" | tr ' ' '\n' | sed -n "s/^$2=//p" | head -n 1
}

no_work_folders() {
    local left
    left=$(find "$t/out" -name '.ray-slurm-bands.*')
    [ -z "$left" ] || fail "work folders left: $left"
}

case $case_name in
    host_dies)
        # A camera whose text holds what the shells between here and ray would read.
        options=(-w 480 -r 5 -a --camera "position = (2.5, 3, 8); /* \"Bob's\" \$HOME {} */")
        (cd "$scenes" && "$RAY" "${options[@]}" showcase.ray whole.png >/dev/null)
        # The first band's first attempt holds its ray stopped once it runs, so that the host
        # dies in the middle of that band; every other render is the program's own.
        cat >"$t/holding-ray" <<EOF
#!/usr/bin/env bash
if [[ " \$* " == *" -y 0-"* && \${SLURM_RESTART_COUNT:-0} == 0 ]]; then
    "$RAY" "\$@" &
    pid=\$!
    for _ in \$(seq 2000); do
        [ "\$(readlink /proc/\$pid/exe)" != "$RAY" ] || break
    done
    kill -STOP \$pid
    echo "\$pid \$SLURMD_NODENAME" >"$t/held.tmp"
    mv "$t/held.tmp" "$t/held"
    wait \$pid
    exit
fi
exec "$RAY" "\$@"
EOF
        chmod +x "$t/holding-ray"
        need_cluster

        start=$EPOCHREALTIME
        (cd "$t" && RAY=$t/holding-ray exec bash "$script" -n 48 --wait "${options[@]}" \
            scenes/showcase.ray out/showcase.png >"$t/stdout" 2>"$t/stderr") &
        run=$!
        for _ in $(seq 600); do
            [ ! -f "$t/held" ] || break
            kill -0 "$run" 2>/dev/null || break
            sleep 0.05
        done
        [ -f "$t/held" ] || fail "the first band did not start: $(cat "$t/stderr")"
        read -r ray_pid node <"$t/held"
        cluster_kill_node "$node"
        scontrol update NodeName="$node" State=DOWN Reason="killed by the test"
        echo "host $node died with band 0 at $(awk -v a="$start" -v b="$EPOCHREALTIME" \
            'BEGIN { printf "%.1f", b - a }') s"
        # Dead once no longer there or a zombie, which its new parent may not have reaped yet.
        for _ in $(seq 50); do
            [[ "$(cat "/proc/$ray_pid/stat" 2>/dev/null)" =~ ^[0-9]+\ \(.*\)\ [^Z] ]] || break
            sleep 0.1
        done
        [[ ! "$(cat "/proc/$ray_pid/stat" 2>/dev/null)" =~ ^[0-9]+\ \(.*\)\ [^Z] ]] ||
            fail "the band's ray outlived its host"

        status=0
        wait "$run" || status=$?
        run=
        [ "$status" -eq 0 ] || fail "exit status $status: $(cat "$t/stderr")"
        grep -q '^total time = [0-9.]* seconds$' "$t/stdout" ||
            fail "no total time printed: $(cat "$t/stdout")"
        echo "run done at $(awk -v a="$start" -v b="$EPOCHREALTIME" \
            'BEGIN { printf "%.1f", b - a }') s"
        cmp "$scenes/whole.png" "$t/out/showcase.png" || fail "the stacked picture differs"
        array=$(sed -n 's/^bands: //p' "$t/stdout")
        [ -n "$array" ] && grep -q '^stacking: [0-9]*$' "$t/stdout" ||
            fail "no job ids printed: $(cat "$t/stdout")"
        restarts=$(job_field "${array}_0" Restarts)
        [ "${restarts:-0}" -ge 1 ] || fail "band 0 did not run again (restarts: $restarts)"
        ran_on=$(job_field "${array}_0" NodeList)
        [ "$ran_on" != "$node" ] || fail "band 0 ran again on its dead host"
        no_work_folders
        ;;

    run_fails)
        # A stand-in program that refuses band 3 of 8 (rows 9 to 11 of 25).
        cat >"$t/refusing-ray" <<EOF
#!/usr/bin/env bash
case " \$* " in
    *" -y 9-11 "*) echo "refused rows 9-11" >&2; exit 1 ;;
    *) exec "$RAY" "\$@" ;;
esac
EOF
        chmod +x "$t/refusing-ray"
        need_cluster
        export RAY=$t/refusing-ray

        # Waiting: the message names the band and says why; nothing is written or left.
        status=0
        (cd "$t" && bash "$script" -n 8 --wait -w 40 -r 3 scenes/showcase.ray \
            out/failed.png >"$t/stdout" 2>"$t/stderr") || status=$?
        [ "$status" -eq 1 ] || fail "exit status $status, not 1: $(cat "$t/stderr")"
        grep -q '^ray-slurm-bands: band 3 (rows 9-11) failed' "$t/stderr" &&
            grep -q '^  refused rows 9-11$' "$t/stderr" ||
            fail "no message naming the band: $(cat "$t/stderr")"
        [ ! -e "$t/out/failed.png" ] || fail "a failing band: output written"
        no_work_folders
        stack=$(sed -n 's/^stacking: //p' "$t/stdout")
        state=$(job_field "$stack" JobState)
        [ "$state" = CANCELLED ] || fail "the stacking job is $state, not cancelled"

        # Not waiting: Slurm cancels the stacking through its dependency.
        (cd "$t" && bash "$script" -n 8 scenes/showcase.ray out/failed.png -w 40 -r 3 \
            >"$t/stdout") || fail "the run was not submitted"
        stack=$(sed -n 's/^stacking: //p' "$t/stdout")
        for _ in $(seq 300); do
            state=$(job_field "$stack" JobState)
            [ "$state" != PENDING ] || { sleep 0.1; continue; }
            break
        done
        [ "$state" = CANCELLED ] || fail "the stacking job is $state, not cancelled"
        [ ! -e "$t/out/failed.png" ] || fail "a failing band: output written"
        # (that run's work folder stays, with the bands' logs)
        rm -rf "$t"/out/.ray-slurm-bands.*
        RAY=$(realpath "$1")

        # waiting_fails TEXT... ARGS: a waiting run that cannot start exits 1 saying so
        # (every TEXT in its messages), with its jobs cancelled and nothing written or left.
        waiting_fails() {
            local texts=() status=0 text array
            while [ "$1" != -- ]; do
                texts+=("$1")
                shift
            done
            shift
            (cd "$t" && "$@" >"$t/stdout" 2>"$t/stderr") || status=$?
            [ "$status" -eq 1 ] || fail "exit status $status, not 1: $(cat "$t/stderr")"
            for text in "${texts[@]}"; do
                grep -qF -- "$text" "$t/stderr" "$t/stdout" ||
                    fail "no '$text' in: $(cat "$t/stdout" "$t/stderr")"
            done
            [ ! -e "$t/out/stuck.png" ] || fail "a run that cannot start: output written"
            no_work_folders
            array=$(sed -n 's/^bands: //p' "$t/stdout" | tr -d '\r')
            [ -z "$array" ] || [ "$(job_field "${array}_0" JobState)" = CANCELLED ] ||
                fail "band 0 is $(job_field "${array}_0" JobState), not cancelled"
        }

        # More threads than a node has CPUs: refused before anything is submitted.
        waiting_fails "ray-slurm-bands: -t 2 asks for 2 CPUs a band, but the largest node," \
            "has 1; nothing submitted" -- \
            bash "$script" --wait -n 8 -t 2 -w 40 scenes/showcase.ray out/stuck.png
        [ ! -s "$t/stdout" ] || fail "jobs submitted: $(cat "$t/stdout")"

        # A request beyond the partition (through sbatch's own options): Slurm keeps it pending.
        waiting_fails "ray-slurm-bands: band 0 (rows 0-2) cannot start: it asks for more than" \
            "  Slurm's reason: PartitionConfig" -- \
            bash "$script" --wait -n 8 -w 40 scenes/showcase.ray out/stuck.png \
            -- --cpus-per-task=17

        # No node up: every node drained. On a terminal, the progress line says why bands wait.
        scontrol update NodeName="h[00-15]" State=DRAIN Reason="drained by the test"
        waiting_fails "0 / 8 bands done, 8 waiting (" \
            "cannot start: no node of partition 'main' is up; the run is cancelled" \
            "  h[00-15] drained: drained by the test" -- \
            script -qec "bash $(printf %q "$script") --wait -n 8 -w 40 scenes/showcase.ray \
                out/stuck.png" /dev/null
        ;;

    usage)
        export RAY
        # expect STATUS TEXT ARGUMENTS...: the exit status, and the start of what it prints
        # (status 0) or a text of its message (otherwise), run from the scene's folder.
        expect() {
            local want=$1 text=$2 status=0
            shift 2
            (cd "$scenes" && bash "$script" "$@" >"$t/stdout" 2>"$t/stderr") || status=$?
            [ "$status" -eq "$want" ] || fail "'$*': exit status $status, not $want"
            if [ "$status" -eq 0 ]; then
                [[ $(cat "$t/stdout") == "$text"* ]] || fail "'$*' printed: $(cat "$t/stdout")"
            else
                grep -qF "$text" "$t/stderr" || fail "'$*': no '$text' in: $(cat "$t/stderr")"
            fi
        }
        expect 0 "usage: ray-slurm-bands " --help
        expect 0 "ray-slurm-bands $("$RAY" --version | sed 's/^ray //')" --version
        expect 1 "usage: ray-slurm-bands "
        expect 1 "ray-slurm-bands: unknown option -S" -S hosts showcase.ray out.png
        expect 1 "ray-slurm-bands: option -w needs a value" -w -r 3 showcase.ray out.png
        expect 1 "'-y0-3' is not a render option" -y0-3 showcase.ray out.png
        expect 1 "the number of bands must be" -n 0 showcase.ray out.png
        expect 1 "invalid value 'x' for option -t: give a whole number" -t x showcase.ray out.png
        expect 1 "unexpected argument 'stray'" showcase.ray out.png -w 40 stray
        expect 1 "no scene file" missing.ray out.png -- -p main
        # (after the check that the Slurm commands are there)
        if command -v sbatch >/dev/null; then
            expect 1 "no folder for the output" showcase.ray nowhere/out.png
            # A cluster that cannot be reached, said in Slurm's words before anything is
            # written (the client tries for some seconds).
            SLURM_CONF=$t/none.conf expect 1 "SLURM_CONF names '$t/none.conf', which is not" \
                showcase.ray out.png
            port=$(cluster_free_ports 1) || fail "no free port"
            printf '%s\n' ClusterName=nowhere "SlurmctldHost=localhost(127.0.0.1)" \
                "SlurmctldPort=$port" >"$t/nowhere.conf"
            SLURM_CONF=$t/nowhere.conf expect 1 "ray-slurm-bands: cannot reach the Slurm cluster" \
                --wait showcase.ray out.png
            grep -q '^  .*Unable to contact slurm controller' "$t/stderr" ||
                fail "no words of Slurm's: $(cat "$t/stderr")"
        fi
        [ -z "$(ls -A "$scenes" | grep -v '^showcase.ray$\|^textures$')" ] ||
            fail "files left: $(ls -A "$scenes")"
        ;;

    *)
        fail "unknown case '$case_name'"
        ;;
esac
echo "slurm-bands $case_name: passed"
