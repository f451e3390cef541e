#!/usr/bin/env bash
# farm/render-bands.sh end to end: the stacked bands have the pixels of a whole render,
# locally and over ssh, and failures leave no output and no temporary folder behind.
# Usage: render_bands_test.sh RAY_PROGRAM SOURCE_DIR local|ssh|errors
# The ssh case starts its own sshd on 127.0.0.1 with throw-away keys and configuration, all in
# a temporary folder, and logs in as the current user with the key.
set -euo pipefail

RAY=$(realpath "$1")
src=$(realpath "$2")
case_name=$3
export RAY
script=$src/farm/render-bands.sh

t=$(mktemp -d)
cleanups=()
cleanup() {
    local i
    for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do
        eval "${cleanups[i]}" || true
    done
    rm -rf "$t"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The script's temporary folders go here (checked empty after each run), and GNU parallel
# keeps its cache here rather than in the home folder.
export TMPDIR=$t/tmp PARALLEL_HOME=$t/parallel-home
mkdir -p "$TMPDIR"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

same_pixels() {
    local diff
    diff=$(compare -metric AE "$1" "$2" null: 2>&1) || fail "$1 and $2 differ: $diff"
}

no_temporaries() {
    [ -z "$(ls -A "$TMPDIR")" ] || fail "temporary files left: $(ls -A "$TMPDIR")"
}

# The showcase scene (glass, mirrors, textures, a mesh), once as it is and once in a folder
# beside its textures (names starting with ../), and its whole render to compare with.
scenes=$t/scenes
mkdir -p "$scenes/textures" "$t/climb/scenes" "$t/climb/textures"
cp "$src/scenes/showcase.ray" "$scenes/"
cp "$src/scenes/textures/sky.png" "$src/scenes/textures/tiles.png" "$scenes/textures/"
cp "$scenes/textures/"* "$t/climb/textures/"
sed 's|map("textures/|map("../textures/|' "$scenes/showcase.ray" >"$t/climb/scenes/showcase.ray"
# A failing band: a stand-in program that refuses the band with row 0.
cat >"$t/refusing-ray" <<EOF
#!/usr/bin/env bash
if [[ " \$* " == *" -y 0-"* ]]; then
    echo "refused the first band" >&2
    exit 1
fi
exec "$RAY" "\$@"
EOF
chmod +x "$t/refusing-ray"
# An older program, which does not list its render options.
cat >"$t/older-ray" <<EOF
#!/usr/bin/env bash
if [ "\$1" = --render-options ]; then
    echo "Unknown option '--render-options'." >&2
    exit 1
fi
exec "$RAY" "\$@"
EOF
chmod +x "$t/older-ray"
options=(-w 40 -a -r 3)
(cd "$scenes" && "$RAY" "${options[@]}" showcase.ray whole.png >/dev/null)

case $case_name in
    local)
        # scene, output (from $t), bands, where ray's options go, the options (words as the
        # shell reads them): uneven bands, more bands than rows, an absolute output path,
        # textures outside the scene's folder, the options before the names as for ray, values
        # joined or apart, ray's "/" forms, and a camera whose text begins with "/" and holds
        # spaces, quotes, a "$", a line end and, in a comment, what GNU parallel would replace
        # (by "*/", which would end the comment early).
        cases=(
            "scenes/showcase.ray|out/a.png|7|after|${options[*]}"
            "scenes/showcase.ray|$t/out/b.png|1000|after|${options[*]}"
            "climb/scenes/showcase.ray|out/c.png|3|after|${options[*]}"
            "scenes/showcase.ray|out/d.png|4|before|${options[*]}"
            "scenes/showcase.ray|out/e.png|5|before|${options[*]} --cutoff 0.05"
            "scenes/showcase.ray|out/f.png|3|after|-w40 --accel embree -a"
            "scenes/showcase.ray|out/g.png|3|before|--accel=none -w 40 -r2"
            "scenes/showcase.ray|out/h.png|2|after|/w 40 /a /r3"
            "scenes/showcase.ray|out/i.png|5|before|-w 40 --camera '/* \"Bob'\\''s\" \$HOME
                {=\$_=\"*\".\"/\"=} {1} */ position = (2.5, 3, 8); aspectratio = 1.25;'"
        )
        mkdir -p "$t/out"
        for c in "${cases[@]}"; do
            IFS='|' read -r -d '' scene out bands where words <<<"$c" || true
            eval "opts=($words)"
            if [ "$where" = before ]; then
                args=(-n "$bands" "${opts[@]}" "$scene" "$out")
            else
                args=(-n "$bands" "$scene" "$out" "${opts[@]}")
            fi
            (cd "$t/${scene%/*}" && "$RAY" "${opts[@]}" showcase.ray "$t/out/whole.png" \
                >/dev/null) || fail "ray ${opts[*]} failed"
            (cd "$t" && bash "$script" "${args[@]}" >"$t/stdout") ||
                fail "render-bands.sh ${args[*]} failed"
            grep -q '^total time = ' "$t/stdout" || fail "no total time: $(cat "$t/stdout")"
            same_pixels "$t/out/whole.png" "$t/${out#"$t"/}"
            no_temporaries
        done
        ;;

    ssh)
        for tool in sshd ssh ssh-keygen rsync; do
            command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null ||
                fail "$tool is missing (scripts/install-deps.sh installs it)"
        done
        sshd=$(PATH=$PATH:/usr/sbin command -v sshd)
        user=$(id -un)
        # sshd started as root needs its privilege separation folder, which the sshd service
        # creates when it starts; make it only if missing, and remove only what was made here.
        if [ ! -d /run/sshd ]; then
            if [ "$(id -u)" -ne 0 ]; then
                echo "skipped: sshd needs /run/sshd, which only root may make" >&2
                exit 77
            fi
            mkdir -m 0755 /run/sshd
            cleanups+=("rmdir /run/sshd")
        fi
        s=$t/ssh
        mkdir -m 0700 "$s"
        ssh-keygen -q -t ed25519 -N '' -f "$s/host_key"
        ssh-keygen -q -t ed25519 -N '' -f "$s/user_key"
        cp "$s/user_key.pub" "$s/authorized_keys"
        : >"$s/no_known_hosts"

        # Two free ports (one a host): try random ones until sshd listens on both.
        sshd_pid=
        for _ in 1 2 3 4 5 6 7 8; do
            port1=$(shuf -i 20000-60999 -n 1)
            port2=$((port1 + 1))
            cat >"$s/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port1
Port $port2
HostKey $s/host_key
PidFile $s/sshd.pid
AuthorizedKeysFile $s/authorized_keys
AllowUsers $user
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
LogLevel VERBOSE
EOF
            "$sshd" -D -e -f "$s/sshd_config" 2>"$s/sshd.log" &
            sshd_pid=$!
            for _ in $(seq 100); do
                [ "$(grep -c 'Server listening' "$s/sshd.log")" -lt 2 ] || break
                kill -0 "$sshd_pid" 2>/dev/null || break
                sleep 0.1
            done
            [ "$(grep -c 'Server listening' "$s/sshd.log")" -lt 2 ] || break
            kill "$sshd_pid" 2>/dev/null || true
            wait "$sshd_pid" 2>/dev/null || true
            sshd_pid=
        done
        [ -n "$sshd_pid" ] || fail "sshd did not start: $(cat "$s/sshd.log")"
        cleanups+=("kill $sshd_pid; wait $sshd_pid")

        # The client reads only this configuration: no ~/.ssh file is read or written.
        cat >"$s/ssh_config" <<EOF
Host *
    HostName 127.0.0.1
    User $user
    IdentityFile $s/user_key
    IdentitiesOnly yes
    UserKnownHostsFile $s/known_hosts
    GlobalKnownHostsFile $s/no_known_hosts
    StrictHostKeyChecking no
    BatchMode yes
    ConnectTimeout 10
    LogLevel ERROR
EOF
        ssh -F "$s/ssh_config" -p "$port1" loopback true ||
            fail "cannot log in: $(cat "$s/sshd.log")"
        # This computer as two hosts, one a port, with two and one job slots.
        cat >"$s/hosts" <<EOF
# this computer, twice
2/ssh -F $s/ssh_config -p $port1 first-host
1/ssh -F $s/ssh_config -p $port2 second-host
EOF
        leftovers() { find /tmp -maxdepth 1 -name 'ray-bands-job.*' | sort; }
        before=$(leftovers)
        mkdir "$t/out"
        # A camera whose text holds what the shells between here and ray would read.
        camera=(--camera "position = (2.5, 3, 8); /* \"Bob's\" \$HOME \\ \`x\` {} */")
        (cd "$scenes" && "$RAY" "${options[@]}" "${camera[@]}" showcase.ray moved.png >/dev/null)
        (cd "$t" && bash "$script" -n 5 -S "$s/hosts" climb/scenes/showcase.ray \
            out/remote.png "${options[@]}" "${camera[@]}" >/dev/null) ||
            fail "render-bands.sh -S failed"
        same_pixels "$scenes/moved.png" "$t/out/remote.png"
        no_temporaries
        [ "$(leftovers)" = "$before" ] || fail "work folders left on the host: $(leftovers)"

        # A band failing on a host: its message comes back, nothing is written or left.
        status=0
        (cd "$t" && RAY=$t/refusing-ray bash "$script" -n 5 -S "$s/hosts" scenes/showcase.ray \
            out/failed.png "${options[@]}" >/dev/null 2>"$t/stderr") || status=$?
        [ "$status" -eq 1 ] || fail "a failing band: exit status $status, not 1"
        grep -q 'refused the first band' "$t/stderr" || fail "no message: $(cat "$t/stderr")"
        [ ! -e "$t/out/failed.png" ] || fail "a failing band: output written"
        no_temporaries
        [ "$(leftovers)" = "$before" ] || fail "work folders left on the host: $(leftovers)"
        for port in "$port1" "$port2"; do
            grep -q "on 127.0.0.1 port $port\\b" "$s/sshd.log" || fail "no login to port $port"
        done
        ;;

    errors)
        printf 'QOV-raytracer 1.1\nsphere { \n' >"$scenes/broken.ray"
        printf '# this computer without ssh\n4/:\n' >"$scenes/colon-hosts"

        # expected stderr text | RAY | arguments (from $scenes)
        cases=(
            "usage: ray-render-bands ||"
            "usage:||showcase.ray"
            "ray-render-bands: unknown option -q||-q showcase.ray out.png"
            "ray-render-bands: unknown option --stats||showcase.ray out.png --stats"
            "ray-render-bands: option --accel needs a value||showcase.ray out.png --accel"
            "Invalid acceleration structure 'fast'||--accel=fast showcase.ray out.png"
            "Invalid cutoff '-a'||--cutoff -a showcase.ray out.png"
            "does not list its render options|$t/older-ray|-w 40 showcase.ray out.png"
            "ray-render-bands: option -w needs a value||-a -w -r 3 showcase.ray out.png"
            "invalid value '1e2' for option -w: give a whole number||-w 1e2 showcase.ray out.png"
            "invalid value '2x' for option -t: give a whole number||showcase.ray out.png -t2x"
            "invalid value '3.5' for option -n: give a whole number||-n 3.5 showcase.ray out.png"
            "the thread count must be at least 1||-t 0 showcase.ray out.png"
            "width -5: the width must be at least 1||-w -5 showcase.ray out.png"
            "'-y0-3' is not a render option||-w 40 -y0-3 showcase.ray out.png"
            "usage:||-n 0 showcase.ray out.png"
            "usage:||-q showcase.ray out.png"
            "usage:||showcase.ray out.png -w 40 stray"
            "usage:||showcase.ray out.png -y 0-3"
            "no scene file|| missing.ray out.png"
            "not supported||-S colon-hosts showcase.ray out.png"
            "Unable to load ray file||broken.ray out.png -w 40"
            "refused the first band|$t/refusing-ray|-n 3 showcase.ray out.png -w 40"
        )
        for c in "${cases[@]}"; do
            IFS='|' read -r expected program arguments <<<"$c"
            read -r -a args <<<"$arguments"
            status=0
            (cd "$scenes" && RAY=${program:-$RAY} bash "$script" "${args[@]}" \
                >/dev/null 2>"$t/stderr") || status=$?
            [ "$status" -eq 1 ] || fail "'$arguments': exit status $status, not 1"
            grep -qF "$expected" "$t/stderr" ||
                fail "'$arguments': no '$expected' in: $(cat "$t/stderr")"
            [ ! -e "$scenes/out.png" ] || fail "'$arguments': out.png written"
            no_temporaries
        done

        # --help and --version as ray has them: on standard output, exit status 0.
        help=$(bash "$script" --help) || fail "--help: exit status $?"
        [[ $help == "usage: ray-render-bands "* ]] || fail "--help printed: $help"
        version=$(bash "$script" --version) || fail "--version: exit status $?"
        [ "$version" = "ray-render-bands $("$RAY" --version | sed 's/^ray //')" ] ||
            fail "--version printed: $version"
        ;;

    *)
        fail "unknown case '$case_name'"
        ;;
esac
echo "render-bands $case_name: passed"
