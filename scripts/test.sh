#!/usr/bin/env bash
# Sets up, builds and runs every test: a GCC build, a Clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer, a ThreadSanitizer build of the thread tests, a bounded fuzzing
# run and one short pass of the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

bash scripts/setup.sh

stage() { printf '\n==== %s ====\n' "$*"; }

stage "GCC build"
cmake -S . -B build/gcc -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DFLIC_BUILD_BENCH=ON >/dev/null
cmake --build build/gcc -j "$jobs"
ctest --test-dir build/gcc -j "$jobs" --output-on-failure

stage "Clang build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFLIC_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure

if [[ -f desktop/qt/ci.sh ]]; then
  stage "Qt 5 plug-in in a real program: Gwenview under Xvfb"
  bash desktop/qt/ci.sh "$root/build/gcc"
fi

if [[ -d tests/hardening ]]; then
  stage "Clang build with ThreadSanitizer: readers on many threads"
  cmake -S . -B build/tsan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFLIC_TSAN=ON -DFLIC_BUILD_TOOL=OFF >/dev/null
  cmake --build build/tsan -j "$jobs" --target threads_test
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -R '^Threads\.' --output-on-failure
fi

if [[ -f fuzz/ci.sh ]]; then
  stage "Fuzzing"
  bash fuzz/ci.sh "$root/build/fuzz"
fi

if [[ -f bench/ci.sh ]]; then
  stage "Benchmarks: one short pass"
  bash bench/ci.sh "$root/build/gcc"
fi

stage "All tests passed"
