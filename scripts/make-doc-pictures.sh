#!/usr/bin/env bash
# Renders the pictures of the documentation with the built program (build folder $1, default
# build). tests/parser/doc_pictures_test.cpp checks that they are current; its settings are the
# ones below.
#   - Every fenced block marked "ray-picture NAME" in docs/scene-language.md becomes
#     docs/pictures/NAME.png. The snippets run from a copy of scenes/, so that "textures/..."
#     names resolve both beside the scene file and from the working folder.
#   - Every such block in README.md becomes docs/pictures/readme/NAME.png, rendered alone in an
#     empty folder, as a reader who copies it into a new folder would.
#   - The README's gallery: for each line "NAME OPTIONS" of docs/pictures/readme/gallery.txt,
#     scenes/NAME.ray rendered with OPTIONS from a folder holding a copy of scenes/ (as from the
#     repository root) becomes docs/pictures/readme/NAME.png.
#   - The README's cost maps: for each line "NAME SCENE OPTIONS" of
#     docs/pictures/readme/cost_maps.txt, the cost map of scenes/SCENE.ray rendered the same way
#     with OPTIONS on one thread becomes docs/pictures/readme/NAME.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
ray=$(realpath "$build/ray")
[ -x "$ray" ] || { echo "make-doc-pictures: no program at $build/ray" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
snippet_options=(-w 320 -r 3 -t 2)

# Writes the "ray-picture NAME" blocks of Markdown file $1 as $2/NAME.ray and prints their
# names; snippets without the header line get it.
extract() {
    mkdir -p "$2"
    awk -v dir="$2" '
        /^```ray-picture / { name = $2; file = dir "/" name ".ray"; first = 1; print name; next }
        /^```/ && file { close(file); file = ""; next }
        file {
            if (first && $0 !~ /^QOV-raytracer/) print "QOV-raytracer 1.1" > file
            first = 0
            print > file
        }
    ' "$1"
}

# render FOLDER SCENE OUTPUT [OPTIONS...]: runs the program in FOLDER.
render() {
    local folder=$1 scene=$2 output=$3
    shift 3
    (cd "$folder" && "$ray" "$@" "$scene" "$output" >/dev/null)
}

mkdir -p docs/pictures/readme
rm -f docs/pictures/*.png docs/pictures/readme/*.png

# The scene language reference, its snippets written over a copy of scenes/.
cp -r scenes "$work/reference"
for name in $(extract docs/scene-language.md "$work/reference"); do
    render "$work/reference" "$name.ray" "$name.png" "${snippet_options[@]}"
    cp "$work/reference/$name.png" docs/pictures/
    echo "docs/pictures/$name.png"
done

# The README's examples, each alone in a folder.
for name in $(extract README.md "$work/readme-blocks"); do
    mkdir -p "$work/readme/$name"
    mv "$work/readme-blocks/$name.ray" "$work/readme/$name/"
    render "$work/readme/$name" "$name.ray" "$name.png" "${snippet_options[@]}"
    cp "$work/readme/$name/$name.png" docs/pictures/readme/
    echo "docs/pictures/readme/$name.png"
done

# The README's gallery.
mkdir -p "$work/gallery"
cp -r scenes "$work/gallery/scenes"
while read -r name options; do
    [[ -z $name || $name == \#* ]] && continue
    # shellcheck disable=SC2086  # the options are words
    render "$work/gallery" "scenes/$name.ray" "$name.png" $options -t 2
    cp "$work/gallery/$name.png" docs/pictures/readme/
    echo "docs/pictures/readme/$name.png"
done < docs/pictures/readme/gallery.txt

# The README's cost maps.
while read -r name scene options; do
    [[ -z $name || $name == \#* ]] && continue
    # shellcheck disable=SC2086  # the options are words
    render "$work/gallery" "scenes/$scene.ray" picture.png $options -t 1 --cost-map "$name.png"
    cp "$work/gallery/$name.png" docs/pictures/readme/
    echo "docs/pictures/readme/$name.png"
done < docs/pictures/readme/cost_maps.txt
