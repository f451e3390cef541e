#!/usr/bin/env bash
# Fuzzes scene loading (and a tiny render) with libFuzzer for the given number of seconds
# (default 600). New inputs go to build-fuzz/corpus; crashes to build-fuzz/findings. Copy each
# finding into tests/fuzz/regressions/ once fixed: the unit tests replay that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-1}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DRAY_SANITIZE=fuzzer -DRAY_BUILD_FUZZERS=ON -DRAY_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target scene_fuzzer
mkdir -p build-fuzz/corpus build-fuzz/findings
cd build-fuzz
ASAN_OPTIONS=detect_leaks=1 ./tests/scene_fuzzer -max_total_time="$seconds" -jobs="$jobs" \
    -workers="$jobs" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
    -dict=../tests/fuzz/scene.dict -artifact_prefix=findings/ corpus ../tests/fuzz/corpus
