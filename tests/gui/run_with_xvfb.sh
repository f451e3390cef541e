#!/usr/bin/env bash
# Runs a command on a private virtual X server: starts Xvfb at 24-bit depth on a display
# number it picks itself (-displayfd, so parallel tests never race for one), waits until it
# is ready, exports DISPLAY (and private settings folders), runs the command and stops the
# server. Exits with the command's status.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 command [args...]" >&2
    exit 2
fi

workdir=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT

# The server writes its display number, then a line end, to fd 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$workdir/display" \
    >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
    if grep -q '^[0-9][0-9]*$' "$workdir/display" 2>/dev/null; then
        break
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "run_with_xvfb: Xvfb failed to start:" >&2
        cat "$workdir/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
if ! grep -q '^[0-9][0-9]*$' "$workdir/display"; then
    echo "run_with_xvfb: Xvfb did not report a display" >&2
    exit 1
fi
export DISPLAY=":$(cat "$workdir/display")"
# The toolkit's settings and its "Recently Used" list: private too, so that a test neither
# depends on the user's own nor adds to them.
export XDG_CONFIG_HOME="$workdir/config" XDG_DATA_HOME="$workdir/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

set +e
"$@"
status=$?
set -e
exit $status
