#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, end-to-end and window tests
# (which start their own X server); builds the two fuzz targets with clang and runs each
# briefly; then runs the unit and end-to-end tests again under AddressSanitizer +
# UndefinedBehaviorSanitizer, and every test that starts threads (label "threads", window tests
# included) under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# Each stage says how long it took, so that the log shows where the time goes.
stage_start=$SECONDS
stage_done() {
    echo "== $1 took $((SECONDS - stage_start)) s"
    stage_start=$SECONDS
}

bash scripts/build.sh build
stage_done "Build"
(cd build && ctest --output-on-failure -j "$jobs")
stage_done "Tests"

echo "== Install and package"
bash scripts/check-install.sh build
stage_done "Install and package"

echo "== Fuzzers (clang): build, then 20 seconds each from the committed seeds"
# So that the code keeps building with clang, which libFuzzer needs, and a crash the seeds
# reach at once is caught.
bash scripts/fuzz.sh smoke 20
stage_done "Fuzzers"

# The sanitizer builds are optimised less, with line tables only: instrumented test files
# compile nearly three times faster so, and the checks and the stack traces' lines are the same.
sanitized_flags=-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
# The window tests are left to the other two stages: not even built here.
bash scripts/build.sh build-asan -DRAY_SANITIZE=address -DRAY_BUILD_BENCH=OFF \
    -DRAY_BUILD_GUI_TESTS=OFF "$sanitized_flags"
(cd build-asan && ctest --output-on-failure -j "$jobs" --no-tests=error)
stage_done "AddressSanitizer + UndefinedBehaviorSanitizer"

echo "== ThreadSanitizer"
# Only what the tests labelled "threads" run: the other unit tests are not even built here.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAY_SANITIZE=thread \
    -DRAY_BUILD_BENCH=OFF "$sanitized_flags" >/dev/null
cmake --build build-tsan -j "$jobs" --target threaded_tests
# Suppressions (tests/tsan.supp, built into every program) cover only system libraries built
# without ThreadSanitizer.
(cd build-tsan && ctest --output-on-failure -j "$jobs" -L threads --no-tests=error)
stage_done "ThreadSanitizer"
