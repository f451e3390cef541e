#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds ray and renders the showcase scene to showcase.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
if [ -f scenes/showcase.ray ]; then
    build/ray -w 640 -r 5 -a scenes/showcase.ray showcase.png
    echo "Rendered showcase.png"
else
    echo "Built build/ray"
fi
