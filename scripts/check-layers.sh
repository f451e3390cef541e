#!/usr/bin/env bash
# Folders depend downward only: a file includes only from its own folder and those before it
# in this order; the Python module (python/) includes only from the core (math to farm).
# The core: math, images, the scene model (its elements, materials with their shading, lights,
# the scene and its nearest-hit query), the nearest-hit structures, primitives, the parser, the
# renderer with its request and session, the farm (bands, fingerprints, stacking). Above it: the
# debugging view, the command line with the front-end interface, the windows and program entry.
# Prints every include that breaks the order and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(math image scene accel geometry parser tracer farm debugview cli window app python)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
    folder=${layers[i]}
    for ((j = i + 1; j < ${#layers[@]}; j++)); do
        later=${layers[j]}
        if grep -Hn "#include \"$later/" "$folder"/*.h "$folder"/*.cpp 2>/dev/null; then
            status=1
        fi
    done
done
if ((status != 0)); then
    echo "The includes above reach into a later folder."
fi
# The Python module is a front end beside the windows: it stands on the core alone.
if grep -Hn -e '#include "debugview/' -e '#include "cli/' \
    -e '#include "window/' -e '#include "app/' python/*.h python/*.cpp; then
    echo "The Python module's includes above reach beyond the core."
    status=1
fi
# The core is handed what it needs (a render request, a reporter): it never reads the front end.
core=(math image scene accel geometry parser tracer farm)
if grep -Hnw traceUI $(printf '%s/*.h %s/*.cpp ' "${core[@]}" "${core[@]}") 2>/dev/null; then
    echo "The core names the process's front end above."
    status=1
fi
# No circle of files: the includes among the product's files, as pairs, must sort (tsort names
# the files of a circle and fails).
product=(math image scene accel geometry parser tracer farm debugview cli window app python)
if ! for file in $(printf '%s/*.h %s/*.cpp ' "${product[@]}" "${product[@]}"); do
    [ -f "$file" ] || continue
    sed -n 's/^#include "\([a-z_]*\/[a-z_0-9]*\.h\)".*/\1/p' "$file" |
        while read -r included; do echo "$file $included"; done
done | tsort >/dev/null; then
    echo "The includes above go round in a circle."
    status=1
fi
exit $status
