#!/usr/bin/env bash
# End to end through the X server, as a user would: start `ray` bare, find the control window
# by its title and size, load a scene through the real file chooser (File > Load Scene with
# Alt+L), press Render, compare the image window's screenshot with the batch renderer's
# file, and leave with File > Exit (Alt+E), which must end the program with status 0.
# Usage: bare_start_test.sh RAY_PROGRAM SCENE_DIR OUTPUT_DIR (run under run_with_xvfb.sh).
set -euo pipefail

ray=$(realpath "$1")
scene=$(realpath "$2/gui_scene.ray")
out=$3
mkdir -p "$out"
rm -f "$out"/bare_*.png

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to 20 s for a visible window whose title matches the pattern; prints its id.
find_window() {
    timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -1
}

"$ray" >"$out/bare_stdout.txt" 2>"$out/bare_stderr.txt" &
ray_pid=$!
trap 'kill $ray_pid 2>/dev/null || true' EXIT

# The control window, by title and size.
control=$(find_window '^Ray <Not Loaded>$') || fail "no control window titled 'Ray <Not Loaded>'"
geometry=$(xwininfo -id "$control")
grep -q 'Width: 350$' <<<"$geometry" || fail "control window width: $geometry"
grep -q 'Height: 310$' <<<"$geometry" || fail "control window height: $geometry"

# Screenshots of a window, for waiting until it has drawn what a key press asked for.
shoot() {
    import -window "$1" "$2"
}
same_picture() {
    [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}
# Waits until two screenshots of the window in a row are identical and not blank: it has
# finished drawing.
wait_until_settled() {
    shoot "$1" "$out/bare_settled.png"
    for _ in $(seq 1 200); do
        sleep 0.05
        shoot "$1" "$out/bare_now.png"
        if same_picture "$out/bare_now.png" "$out/bare_settled.png" &&
            [ "$(identify -format %k "$out/bare_now.png")" -gt 1 ]; then
            return 0
        fi
        mv "$out/bare_now.png" "$out/bare_settled.png"
    done
    return 1
}
# Waits until the window no longer shows its settled picture.
wait_until_changed() {
    for _ in $(seq 1 200); do
        shoot "$1" "$out/bare_now.png"
        if ! same_picture "$out/bare_now.png" "$out/bare_settled.png"; then
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Load through the file chooser. There is no window manager, so keyboard focus is given by
# the pointer (the control window) or by a click (the chooser: into its empty file list).
# A "/" opens the chooser's location field; keys typed before the field has appeared would
# be lost, so wait for it, then replace its text with the whole path.
xdotool mousemove --sync --window "$control" 175 150 key alt+l
chooser=$(find_window '^Open Scene$') || fail "no 'Open Scene' dialog"
wait_until_settled "$chooser" || fail "the file chooser never settled"
xdotool mousemove --sync --window "$chooser" 400 300 click 1
wait_until_settled "$chooser" || fail "the file chooser never settled"
xdotool type /
wait_until_changed "$chooser" || fail "the file chooser showed no location field"
xdotool key ctrl+a type --delay 20 "$scene"
xdotool key Return
find_window '^Ray <gui_scene.ray>$' >/dev/null || fail "title did not become 'Ray <gui_scene.ray>'"

# Render with the button; the image window is 150 x 100 (the camera's aspect ratio is 1.5).
xdotool mousemove --sync --window "$control" 275 39 click 1
image=$(find_window '^Rendered Image$') || fail "no image window"
(cd "$out" && "$ray" -w 150 "$scene" bare_batch.png >/dev/null) ||
    fail "batch render failed"
matched=
for _ in $(seq 1 200); do
    import -window "$image" "$out/bare_render.png"
    if differing=$(compare -metric AE "$out/bare_render.png" "$out/bare_batch.png" null: 2>&1) &&
        [ "$differing" = 0 ]; then
        matched=1
        break
    fi
    sleep 0.1
done
[ -n "$matched" ] || fail "screenshot differs from the batch image in $differing pixels"
grep -q 'Width: 150$' <<<"$(xwininfo -id "$image")" || fail "image window width"

# File > Exit ends the program.
xdotool mousemove --sync --window "$control" 175 150 key alt+e
for _ in $(seq 1 200); do
    kill -0 "$ray_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$ray_pid" 2>/dev/null; then
    fail "ray still running after File > Exit"
fi
status=0
wait "$ray_pid" || status=$?
trap - EXIT
[ "$status" -eq 0 ] || fail "ray exited with status $status"
echo "bare start: ok"
