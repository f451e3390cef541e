#!/usr/bin/env bash
# Builds the Debian package ray-tracer_<version>_<arch>.deb and prints its path. Without an
# argument it configures and builds a release of the program alone in build-package/; given a
# build folder, it packages what that folder has built.
#
#   bash scripts/package.sh [build-folder]
#
# Install the result with:  apt-get install ./build-package/ray-tracer_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

dir=${1:-build-package}
if (($# == 0)); then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAY_BUILD_TESTS=OFF \
        -DRAY_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$dir" -j "$(nproc)"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/ray-tracer_*.deb
