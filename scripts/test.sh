#!/usr/bin/env bash
# Builds everything and runs every test: the unit and property tests (GCC, warnings as errors),
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the interchange test
# against an independent implementation of the file format, and each fuzz target for a short
# bounded time (clang, libFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${BLINKVALE_FUZZ_SECONDS:-30}

echo "== build (release, warnings as errors)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLINKVALE_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== build (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBLINKVALE_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests under sanitizers"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" ctest --output-on-failure -j "$jobs")

echo "== build (ThreadSanitizer, the focus thread, the drawing lock and the stimulus window)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBLINKVALE_QT=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target core_tests stimulus_window_tests
echo "== threaded tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/core_tests \
  --gtest_filter='FocusThreadFixture*:DrawingLock*:SleepHoldTimerTest*:RunController*:VirtualRun*'
# The real stimulus window on the offscreen platform: ring frames from the focus thread painted
# by the window under the drawing lock, pause and resume, ESC. Qt itself is not instrumented;
# the suppressions name only what happens inside Qt's own libraries.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan-qt.supp" \
  build-tsan/tests/e2e/stimulus_window_tests --gtest_filter='RunHostTest*:FramePopupTest*:QtThreadPromptTest*'

echo "== build (fuzz targets, clang)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBLINKVALE_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
mkdir -p build-fuzz/corpus/fuzz_document
build-fuzz/tests/fuzz/make_fuzz_seeds build-fuzz/corpus/fuzz_document
echo "== fuzzing, ${fuzz_seconds} s per target"
for target in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  cp -n "$root/tests/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  "$target" -max_total_time="$fuzz_seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" 2> "build-fuzz/$name.log" || { tail -60 "build-fuzz/$name.log"; echo "FAILED: $name"; exit 1; }
  echo "$name: $(grep -Eo 'Done [0-9]+ runs' "build-fuzz/$name.log" | tail -1), no crash, no leak"
done
echo "== the Debian package: built, checked, installed, used and purged"
bash scripts/package-test.sh
echo "== all tests passed"
