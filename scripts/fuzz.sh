#!/usr/bin/env bash
# Fuzzes with libFuzzer for the given number of seconds (default 600) on the given number of
# processes (default 1). Target "scene" (default) loads scene texts and renders them tiny;
# "image" decodes texture files. Each target works in build-fuzz/<target>: new inputs go to
# its corpus folder, crashes to its findings folder, the log to fuzz-0.log. Copy each finding,
# once fixed, into tests/fuzz/regressions/ (scenes) or tests/fuzz/image_regressions/ (images):
# the unit tests replay those folders.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-1}
target=${3:-scene}
case $target in
    scene) seeds=../../tests/fuzz/corpus; options=(-dict=../../tests/fuzz/scene.dict) ;;
    image) seeds=../../tests/fuzz/image_corpus; options=() ;;
    *) echo "Unknown fuzz target '$target': expected scene or image." >&2; exit 1 ;;
esac
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DRAY_SANITIZE=fuzzer -DRAY_BUILD_FUZZERS=ON -DRAY_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${target}_fuzzer"
mkdir -p "build-fuzz/$target/corpus" "build-fuzz/$target/findings"
cd "build-fuzz/$target"
ASAN_OPTIONS=detect_leaks=1 "../tests/${target}_fuzzer" -max_total_time="$seconds" -jobs="$jobs" \
    -workers="$jobs" -max_len=4096 -timeout=10 -rss_limit_mb=4096 "${options[@]}" \
    -artifact_prefix=findings/ corpus "$seeds"
