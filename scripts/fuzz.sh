#!/usr/bin/env bash
# Fuzzes with libFuzzer for the given number of seconds (default 600) on the given number of
# processes (default 1). Target "scene" (default) loads scene texts and renders them tiny;
# "image" decodes texture files. Each target works in build-fuzz/<target>: new inputs go to
# its corpus folder, crashes to its findings folder, the log to fuzz-0.log. Copy each finding,
# once fixed, into tests/fuzz/regressions/ (scenes) or tests/fuzz/image_regressions/ (images):
# the unit tests replay those folders.
#
# "fuzz.sh smoke [seconds]" (the test command's stage) builds both targets and runs each for a
# short while (default 20 seconds) from the committed seeds; it fails when a build fails or a
# run finds anything, and then prints the end of that run's log.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only the two fuzz targets and what they link: no tests, windows, benchmarks or Python.
build_fuzzers() {
    cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DRAY_SANITIZE=fuzzer -DRAY_BUILD_FUZZERS=ON -DRAY_BUILD_BENCH=OFF \
          -DRAY_BUILD_GUI_TESTS=OFF -DRAY_USE_EMBREE=OFF >/dev/null
    cmake --build build-fuzz -j "$(nproc)" --target "$@"
}

# The seed folder and the options of a target, into the arrays `seeds` and `options`.
target_inputs() {
    case $1 in
        scene) seeds=../../tests/fuzz/corpus; options=(-dict=../../tests/fuzz/scene.dict) ;;
        image) seeds=../../tests/fuzz/image_corpus; options=() ;;
        *) echo "Unknown fuzz target '$1': expected scene or image." >&2; exit 1 ;;
    esac
}

# Runs target $1 in build-fuzz/$1 with libFuzzer's options after it.
run_fuzzer() {
    local target=$1
    shift
    mkdir -p "build-fuzz/$target/corpus" "build-fuzz/$target/findings"
    (cd "build-fuzz/$target" &&
        ASAN_OPTIONS=detect_leaks=1 "../tests/${target}_fuzzer" -max_len=4096 \
            -rss_limit_mb=4096 "${options[@]}" -artifact_prefix=findings/ "$@" corpus "$seeds")
}

if [ "${1:-}" = smoke ]; then
    seconds=${2:-20}
    build_fuzzers scene_fuzzer image_fuzzer
    for target in scene image; do
        target_inputs "$target"
        mkdir -p "build-fuzz/$target"
        log=build-fuzz/$target/smoke.log
        start=$SECONDS
        # Every input takes milliseconds; the generous limit per input keeps a machine busy
        # with other work from passing for a hang.
        if ! run_fuzzer "$target" -max_total_time="$seconds" -timeout=30 >"$log" 2>&1; then
            tail -n 60 "$log" >&2
            echo "Fuzzing $target found a failure: see $log and build-fuzz/$target/findings." >&2
            exit 1
        fi
        echo "fuzz $target: $(grep -o 'Done [0-9]* runs' "$log" || echo 'ran') in" \
             "$((SECONDS - start)) s, no findings"
    done
    exit 0
fi

seconds=${1:-600}
jobs=${2:-1}
target=${3:-scene}
target_inputs "$target"
build_fuzzers "${target}_fuzzer"
run_fuzzer "$target" -max_total_time="$seconds" -timeout=10 -jobs="$jobs" -workers="$jobs"
