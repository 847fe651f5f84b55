#!/usr/bin/env bash
# Sets up, builds and runs every test: the formatting check; a GCC build and its tests, with the
# desktop hosts in real programs under Xvfb (Eye of GNOME, GIMP, Gwenview) and the GStreamer
# plug-in in GStreamer's own tools; a Clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer with the module's invariants checked; the
# Python package on both; ThreadSanitizer; bounded fuzzing of the module and of libflic; one
# short pass of the benchmarks; a GCC Release build with the tests off; the browser build in
# headless Chromium; the Debian packages, and the packages again in a clean Debian 12 system.
# Warnings are errors in all of them. Every stage's script must be there: a missing one fails
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

bash scripts/setup.sh

stage() { printf '\n==== %s ====\n' "$*"; }
# FLIC_WITH_DESKTOP=0: no desktop plug-ins (their packages are not installed either).
# Said outright either way: build/gcc may come from scripts/main.sh, which leaves them out.
desktop=(-DFLIC_BUILD_GDK_PIXBUF=ON -DFLIC_BUILD_QT_PLUGINS=ON -DFLIC_BUILD_GIMP=ON -DFLIC_BUILD_GSTREAMER=ON)
if [[ "${FLIC_WITH_DESKTOP:-1}" == 0 ]]; then desktop=(-DFLIC_BUILD_GDK_PIXBUF=OFF -DFLIC_BUILD_QT_PLUGINS=OFF -DFLIC_BUILD_GIMP=OFF -DFLIC_BUILD_GSTREAMER=OFF); fi

stage "Formatting: clang-format 14 over the C and C++ sources"
bash scripts/check_format.sh

stage "GCC build"
cmake -S . -B build/gcc -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DFLIC_WERROR=ON -DFLIC_BUILD_BENCH=ON \
  -DFLIC_BUILD_TESTS=ON -DFLIC_BUILD_PYTHON=ON "${desktop[@]}" >/dev/null
cmake --build build/gcc -j "$jobs"
ctest --test-dir build/gcc -j "$jobs" --output-on-failure

if [[ "${FLIC_WITH_DESKTOP:-1}" != 0 ]]; then
  stage "GDK-Pixbuf loader: Eye of GNOME under Xvfb"
  bash desktop/gdk-pixbuf/tests/ci.sh "$root/build/gcc"
fi

if [[ "${FLIC_WITH_DESKTOP:-1}" != 0 ]]; then
  stage "GIMP plug-in in a real program: GIMP under Xvfb"
  bash desktop/gimp/tests/ci.sh "$root/build/gcc"
fi

stage "Clang build with AddressSanitizer, UndefinedBehaviorSanitizer and the module's invariants checked"
cmake -S . -B build/asan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFLIC_WERROR=ON -DFLIC_SANITIZE=ON \
  -DFLIC_CHECKED=ON "${desktop[@]}" >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure

stage "Python package and Pillow plug-in, on the GCC and the sanitizer build"
bash python/tests/ci.sh "$root/build/gcc" "$root/build/asan"

if [[ "${FLIC_WITH_DESKTOP:-1}" != 0 ]]; then
  stage "Qt 5 plug-in in a real program: Gwenview under Xvfb"
  bash desktop/qt/tests/ci.sh "$root/build/gcc"
fi

if [[ "${FLIC_WITH_DESKTOP:-1}" != 0 ]]; then
  stage "GStreamer plug-in in the real tools, and the hostile files on the sanitizer build"
  bash desktop/gstreamer/tests/ci.sh "$root/build/gcc" "$root/build/asan"
fi

stage "Clang build with ThreadSanitizer: readers and libflic handles on many threads"
cmake -S . -B build/tsan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFLIC_WERROR=ON -DFLIC_TSAN=ON -DFLIC_BUILD_TOOL=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target threads_test capi_test
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -R '^(Threads\.|Capi\.(SeparateHandles|TheErrorText))' --output-on-failure

stage "Fuzzing"
bash fuzz/ci.sh "$root/build/fuzz"

stage "Fuzzing libflic"
bash capi/fuzz/ci.sh "$root/build/fuzz"

stage "Benchmarks: one short pass"
bash bench/ci.sh "$root/build/gcc"

# With the tests off the build needs only what the product needs: OpenSSL (the tests' MD5) is
# hidden, and the module, the tool, the plug-ins and the example must still build.
stage "GCC Release build with the tests off and OpenSSL hidden: module, tool, plug-ins and example"
cmake -S . -B build/release -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release \
  -DFLIC_WERROR=ON -DFLIC_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON --no-warn-unused-cli "${desktop[@]}" >/dev/null
cmake --build build/release -j "$jobs"

# FLIC_WITH_WEB=0: no browser build (its packages are not installed either).
if [[ "${FLIC_WITH_WEB:-1}" != 0 ]]; then
  stage "Browser build: WebAssembly, the JavaScript package, the player page in headless Chromium"
  bash web/test/ci.sh "$root/build/web" "$root/build/release"
fi

stage "Debian packages, lintian and a host built against them"
bash packaging/tests/ci.sh "$root/build/deb"

stage "Debian packages built in a clean Debian 12 system with only the Build-Depends"
bash packaging/tests/clean_chroot_build.sh "$root/build/chroot"

stage "All tests passed"
