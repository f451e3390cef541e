#!/usr/bin/env bash
# Checks the install rules and the Debian package of a build folder (default build): installs
# into a temporary DESTDIR, renders an example scene copied from the installed share folder
# with the installed program, validates the desktop entry and the manual pages, then builds the
# package and checks what it holds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check-install: $*" >&2
    exit 1
}

echo "-- install into a temporary DESTDIR"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
root=$work/root/usr
for f in bin/ray bin/ray-render-bands bin/ray-slurm-bands share/ray-tracer/band-options.sh \
    share/man/man1/ray.1.gz share/man/man1/ray-slurm-bands.1.gz share/man/man5/ray-scene.5.gz \
    share/applications/ray-tracer.desktop share/icons/hicolor/scalable/apps/ray-tracer.svg \
    share/icons/hicolor/48x48/apps/ray-tracer.png \
    share/ray-tracer/scenes/showcase.ray share/ray-tracer/scenes/textures/checker.png \
    lib/python3/dist-packages/rayscene.cpython-*.so lib/python3/dist-packages/rayscene.pyi; do
    compgen -G "$root/$f" >/dev/null || fail "not installed: /usr/$f"
done
[ ! -e "$root/share/ray-tracer/scenes/CMakeLists.txt" ] || fail "build files among the scenes"

echo "-- the installed program renders an installed example scene"
cp -r "$root/share/ray-tracer/scenes" "$work/scenes"
(cd "$work/scenes" && "$root/bin/ray" -w 48 -r 2 showcase.ray out.png >"$work/render.txt") ||
    fail "the installed program failed: $(cat "$work/render.txt")"
[ "$(head -c 4 "$work/scenes/out.png" | od -An -c | tr -d ' ')" = '211PNG' ] ||
    fail "no PNG image written"
# The installed band runner, with the installed program, stacks the same image.
(cd "$work/scenes" && PARALLEL_HOME="$work/parallel" RAY="$root/bin/ray" \
    "$root/bin/ray-render-bands" -n 3 showcase.ray bands.png -w 48 -r 2 >"$work/bands.txt" 2>&1) ||
    fail "the installed band runner failed: $(cat "$work/bands.txt")"
cmp -s "$work/scenes/out.png" "$work/scenes/bands.png" || fail "bands differ from the whole render"
# Embree's structure, through the installed program and the library it depends on.
(cd "$work/scenes" && "$root/bin/ray" -w 48 -r 2 --accel embree showcase.ray embree.png \
    >"$work/embree.txt" 2>&1) ||
    fail "the installed program with Embree failed: $(cat "$work/embree.txt")"
cmp -s "$work/scenes/out.png" "$work/scenes/embree.png" || fail "Embree's picture differs"
version=$(RAY="$root/bin/ray" "$root/bin/ray-render-bands" --version 2>&1) ||
    fail "band runner --version: $version"
[ "$version" = "ray-render-bands $("$root/bin/ray" --version | sed 's/^ray //')" ] ||
    fail "band runner --version printed: $version"
# The Slurm band runner finds the shared command line in the installed data folder.
help=$(RAY="$root/bin/ray" "$root/bin/ray-slurm-bands" --help 2>&1) ||
    fail "Slurm band runner --help: $help"
[[ $help == "usage: ray-slurm-bands "* ]] || fail "Slurm band runner --help printed: $help"
version=$(RAY="$root/bin/ray" "$root/bin/ray-slurm-bands" --version 2>&1) ||
    fail "Slurm band runner --version: $version"
[ "$version" = "ray-slurm-bands $("$root/bin/ray" --version | sed 's/^ray //')" ] ||
    fail "Slurm band runner --version printed: $version"

echo "-- Debian's Python imports the installed module, which renders and writes the same image"
(cd "$work/scenes" && PYTHONPATH="$root/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 -c '
import numpy, rayscene
from PIL import Image
picture = rayscene.load("showcase.ray").render(width=48, depth=2)
expected = numpy.asarray(Image.open("out.png").convert("RGB"))
assert rayscene.__file__.startswith("'"$root"'"), rayscene.__file__
assert numpy.array_equal(picture, expected), "the module renders another image"
rayscene.write_png("python.png", picture)
assert open("python.png", "rb").read() == open("out.png", "rb").read(), "another PNG file"
assert callable(rayscene.render_bands), "no render_bands"
' >"$work/python.txt" 2>&1) || fail "the installed Python module failed: $(cat "$work/python.txt")"

echo "-- desktop entry and manual pages"
desktop-file-validate "$root/share/applications/ray-tracer.desktop" || fail "desktop entry"
for page in man1/ray.1.gz man1/ray-slurm-bands.1.gz man5/ray-scene.5.gz; do
    warnings=$(zcat "$root/share/man/$page" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "manual page $page: $warnings"
done

echo "-- the Debian package"
deb=$(bash scripts/package.sh "$build" | tail -1)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/ray ./usr/bin/ray-render-bands ./usr/bin/ray-slurm-bands \
    ./usr/share/ray-tracer/band-options.sh ./usr/share/man/man1/ray.1.gz \
    ./usr/share/man/man1/ray-slurm-bands.1.gz ./usr/share/man/man5/ray-scene.5.gz \
    ./usr/share/applications/ray-tracer.desktop \
    ./usr/share/icons/hicolor/256x256/apps/ray-tracer.png ./usr/share/ray-tracer/scenes/showcase.ray; do
    grep -q " $f\$" <<<"$contents" || fail "$deb does not hold $f"
done
grep -q " ./usr/lib/python3/dist-packages/rayscene\.cpython-.*\.so\$" <<<"$contents" ||
    fail "$deb does not hold the Python module"
grep -q " ./usr/lib/python3/dist-packages/rayscene\.pyi\$" <<<"$contents" ||
    fail "$deb does not hold the Python module's type stub"
[ "$(dpkg-deb -f "$deb" Package)" = ray-tracer ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libfltk <<<"$depends" || fail "dependencies not read off the program: $depends"
grep -q libembree3 <<<"$depends" || fail "Embree's runtime is not a dependency: $depends"
# The band runner stops without GNU parallel; apt installs recommended packages by default.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -Eq '(^|, )parallel(,|$)' <<<"$recommends" || fail "GNU parallel not recommended: $recommends"
suggests=$(dpkg-deb -f "$deb" Suggests)
grep -Eq '(^|, )slurm-client(,|$)' <<<"$suggests" || fail "slurm-client not suggested: $suggests"
echo "install and package checks passed ($deb)"
