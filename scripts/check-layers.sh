#!/usr/bin/env bash
# Folders depend downward only: a file includes only from its own folder and those before it
# in this order; the Python module (python/) includes only from the core (math to tracer).
# The core: math, images, scene elements, the acceleration structure, the scene's queries and
# lighting, primitives, the parser, the tracer. Above it: the debugging view, what the front
# ends share, the command line, the windows and program entry.
# Prints every include that breaks the order and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(math image scene accel world geometry parser tracer debugview frontend cli window app python)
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
if grep -Hn -e '#include "debugview/' -e '#include "frontend/' -e '#include "cli/' \
    -e '#include "window/' -e '#include "app/' python/*.h python/*.cpp; then
    echo "The Python module's includes above reach beyond the core."
    status=1
fi
# The core is handed what it needs (a render job, a reporter): it never reads the front end.
core=(math image scene accel world geometry parser tracer)
if grep -Hnw traceUI $(printf '%s/*.h %s/*.cpp ' "${core[@]}" "${core[@]}") 2>/dev/null; then
    echo "The core names the process's front end above."
    status=1
fi
exit $status
