#!/usr/bin/env bash
# Renders the pictures of the scene language reference: every fenced block marked
# "ray-picture NAME" in docs/scene-language.md becomes docs/pictures/NAME.png, drawn by the
# built program (build folder $1, default build). The snippets run from a copy of scenes/, so
# that "textures/..." names resolve both beside the scene file and from the working folder.
# The settings must match tests/parser/reference_pictures_test.cpp, which checks the result.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
ray=$(realpath "$build/ray")
[ -x "$ray" ] || { echo "make-reference-pictures: no program at $build/ray" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r scenes "$work/scenes"

# One NAME.ray per picture block; snippets without the header line get it.
awk -v dir="$work/scenes" '
    /^```ray-picture / { name = $2; file = dir "/" name ".ray"; first = 1; next }
    /^```/ && file { close(file); file = ""; next }
    file {
        if (first && $0 !~ /^QOV-raytracer/) print "QOV-raytracer 1.1" > file
        first = 0
        print > file
    }
' docs/scene-language.md

mkdir -p docs/pictures
rm -f docs/pictures/*.png
for scene in "$work"/scenes/*.ray; do
    name=$(basename "$scene" .ray)
    grep -q "^\`\`\`ray-picture $name\$" docs/scene-language.md || continue  # an example scene
    (cd "$work/scenes" && "$ray" -w 96 -r 3 -t 2 "$name.ray" "$name.png" >/dev/null)
    cp "$work/scenes/$name.png" docs/pictures/
    echo "docs/pictures/$name.png"
done
