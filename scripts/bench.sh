#!/usr/bin/env bash
# Builds the benchmarks (release with debug info) into build-bench and runs the suite, then
# the micro-benchmarks, then (when Embree was found) Embree's bare cast against our render.
# Extra arguments go to the suite (see bench/suite_main.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAY_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target ray_bench_suite ray_micro_bench >/dev/null
build-bench/bench/ray_bench_suite "$@"
echo
build-bench/bench/ray_micro_bench --benchmark_min_time=0.2
if cmake --build build-bench -j "$(nproc)" --target ray_bench_embree_cast >/dev/null 2>&1; then
    echo
    build-bench/bench/ray_bench_embree_cast
fi
