#!/usr/bin/env bash
# Sets up, builds and runs every test: a GCC build, a Clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer, a ThreadSanitizer build of the thread tests, a bounded fuzzing
# run, one short pass of the benchmarks, a GCC Release build and the Debian packages. Warnings
# are errors in all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

bash scripts/setup.sh

stage() { printf '\n==== %s ====\n' "$*"; }
# FLIC_WITH_DESKTOP=0: no desktop plug-ins (their packages are not installed either).
desktop=()
if [[ "${FLIC_WITH_DESKTOP:-1}" == 0 ]]; then desktop=(-DFLIC_BUILD_GDK_PIXBUF=OFF -DFLIC_BUILD_QT_PLUGINS=OFF); fi

stage "GCC build"
cmake -S . -B build/gcc -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DFLIC_WERROR=ON -DFLIC_BUILD_BENCH=ON "${desktop[@]}" >/dev/null
cmake --build build/gcc -j "$jobs"
ctest --test-dir build/gcc -j "$jobs" --output-on-failure

if [[ "${FLIC_WITH_DESKTOP:-1}" != 0 && -f desktop/gdk-pixbuf/ci.sh ]]; then
  stage "GDK-Pixbuf loader: Eye of GNOME under Xvfb"
  bash desktop/gdk-pixbuf/ci.sh "$root/build/gcc"
fi

stage "Clang build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFLIC_WERROR=ON -DFLIC_SANITIZE=ON "${desktop[@]}" >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure

if [[ "${FLIC_WITH_DESKTOP:-1}" != 0 && -f desktop/qt/ci.sh ]]; then
  stage "Qt 5 plug-in in a real program: Gwenview under Xvfb"
  bash desktop/qt/ci.sh "$root/build/gcc"
fi

if [[ -d tests/hardening ]]; then
  stage "Clang build with ThreadSanitizer: readers on many threads"
  cmake -S . -B build/tsan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFLIC_WERROR=ON -DFLIC_TSAN=ON -DFLIC_BUILD_TOOL=OFF >/dev/null
  cmake --build build/tsan -j "$jobs" --target threads_test
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -R '^Threads\.' --output-on-failure
fi

stage "Clang build with ThreadSanitizer: libflic handles on many threads"
cmake -S . -B build/tsan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFLIC_WERROR=ON -DFLIC_TSAN=ON -DFLIC_BUILD_TOOL=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target capi_test
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -R '^Capi\.(SeparateHandles|TheErrorText)' --output-on-failure

if [[ -f fuzz/ci.sh ]]; then
  stage "Fuzzing"
  bash fuzz/ci.sh "$root/build/fuzz"
fi

if [[ -f capi/fuzz/ci.sh ]]; then
  stage "Fuzzing libflic"
  bash capi/fuzz/ci.sh "$root/build/fuzz"
fi

if [[ -f bench/ci.sh ]]; then
  stage "Benchmarks: one short pass"
  bash bench/ci.sh "$root/build/gcc"
fi

stage "GCC Release build of the module and the tool"
cmake -S . -B build/release -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release \
  -DFLIC_WERROR=ON -DFLIC_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs"

if [[ -f packaging/ci.sh ]]; then
  stage "Debian packages, lintian and a host built against them"
  bash packaging/ci.sh "$root/build/deb"
fi

stage "All tests passed"
