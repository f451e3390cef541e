#!/usr/bin/env bash
# Side by side with POV-Ray 3.7 (see bench/peer_main.cpp): the suite's scenes written in both
# scene languages, each rendered in turn by both programs (ours with the BSP tree and with
# Embree's index) at 1 and 2 threads. Builds the batch program and the comparison (release
# with debug info) into build-bench, then runs it.
#
#   bash scripts/bench-peer.sh [--install-povray] [--repeat N] [--width W] [--only NAMES]
#                              [--keep DIR]
#
# --install-povray installs Debian's povray package first when it is missing (as root). Other
# arguments go to the comparison: rounds per scene (default 3), image width (default 1536),
# the scenes NAMES picks (comma-separated exact names or starts of names), and a folder to keep
# the scene files and pictures in (by default a temporary folder, removed afterwards). Our
# program renders each scene twice, with --accel bsp and --accel embree.
set -euo pipefail
cd "$(dirname "$0")/.."

install=0
args=()
for arg in "$@"; do
    if [[ $arg == --install-povray ]]; then
        install=1
    else
        args+=("$arg")
    fi
done

if ! command -v povray >/dev/null 2>&1; then
    if ((install == 0)); then
        echo "POV-Ray is not installed, so there is nothing to compare with."
        echo "Install Debian's package:  apt-get install -y --no-install-recommends povray"
        echo "or run:                    bash scripts/bench-peer.sh --install-povray"
        exit 0
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends povray ||
        { apt-get update && apt-get install -y --no-install-recommends povray; }
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAY_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target ray ray_bench_peer >/dev/null
build-bench/bench/ray_bench_peer --ray build-bench/ray --povray povray "${args[@]}"
