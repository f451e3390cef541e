#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests start their own X server).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
cd build
ctest --output-on-failure -j "$(nproc)"
