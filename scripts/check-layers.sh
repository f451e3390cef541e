#!/usr/bin/env bash
# Folders depend downward only: a file includes only from its own folder and those before it
# in this order; the Python module (python/) includes only from the core (math to tracer).
# Prints every include that breaks the order and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(math image scene geometry parser tracer debugview ui python)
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
if grep -Hn -e '#include "debugview/' -e '#include "ui/' python/*.h python/*.cpp; then
    echo "The Python module's includes above reach beyond the core."
    status=1
fi
exit $status
