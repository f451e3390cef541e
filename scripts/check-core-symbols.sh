#!/usr/bin/env bash
# The core library draws nothing and opens no window: none of its undefined symbols may come
# from OpenGL, GLU or FLTK. Usage: check-core-symbols.sh path/to/libray_core.a
set -euo pipefail
found=$(nm -C -u "$1" | grep -E ' (gl[A-Z][A-Za-z0-9]*|glu[A-Z][A-Za-z0-9]*|Fl(_[A-Za-z0-9_]+)?::.*|fl_[a-z_]+)' |
    sort -u || true)
if [[ -n $found ]]; then
    echo "The core library uses windowing or OpenGL symbols:"
    echo "$found"
    exit 1
fi
