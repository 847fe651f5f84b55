#!/usr/bin/env bash
# Sets up, builds and runs every test. The stages, in STAGES below: the formatting check; a GCC
# build and its tests; the desktop hosts in real programs under Xvfb (Eye of GNOME, GIMP,
# Gwenview); then side by side: a Clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer with the module's invariants checked, the Python package on both
# builds, the GStreamer plug-in in GStreamer's own tools and ThreadSanitizer after it; bounded fuzzing of the module and of libflic; a GCC
# Release build with the tests off, then the browser build in headless Chromium; the Debian
# packages built in a clean Debian 12 system, then lintian and hosts built against those same
# packages; last, one short pass of the benchmarks. Warnings are errors in all of them. Every
# stage's script must be there: a missing one fails the run.
#
# Each stage is a function stage_NAME; STAGES lists them in order, and a group "a|b|c" runs
# its lines side by side, each line's stages ("x+y") one after another. A stage running beside
# others writes to build/ci-logs/NAME.log, which is printed when it fails; the run fails when
# any stage does, after every line has finished. To add a stage: write its function and put
# its name in STAGES (in a group when it needs no stage of that group).
#
#   bash scripts/test.sh            # every stage
#   bash scripts/test.sh gcc asan   # only these, one after another in the order of STAGES;
#                                   # a stage that takes another's build (desktop, python,
#                                   # bench: gcc; python, gstreamer: asan; web: release) finds it there
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
logs=$root/build/ci-logs

STAGES=(
  format
  gcc
  desktop
  "asan+python+gstreamer+tsan|fuzz|release+web|packages"
  bench
)

# ctest runs at most one test per core and per 1.5 GB of available memory: the sanitizer
# builds' tests and the desktop programs take several hundred MB each.
ctest_jobs() {
  local available
  available=$(awk '/^MemAvailable:/ { print int($2 / 1572864) }' /proc/meminfo 2>/dev/null || echo 1)
  ((available >= 1)) || available=1
  echo $((available < jobs ? available : jobs))
}

# FLIC_WITH_DESKTOP=0: no desktop plug-ins (their packages are not installed either).
# Said outright either way: build/gcc may come from scripts/main.sh, which leaves them out.
desktop=(-DFLIC_BUILD_GDK_PIXBUF=ON -DFLIC_BUILD_QT_PLUGINS=ON -DFLIC_BUILD_GIMP=ON -DFLIC_BUILD_GSTREAMER=ON)
if [[ "${FLIC_WITH_DESKTOP:-1}" == 0 ]]; then desktop=(-DFLIC_BUILD_GDK_PIXBUF=OFF -DFLIC_BUILD_QT_PLUGINS=OFF -DFLIC_BUILD_GIMP=OFF -DFLIC_BUILD_GSTREAMER=OFF); fi

stage_format() {
  echo "Formatting: clang-format 14 over the C and C++ sources"
  bash scripts/check_format.sh
}

stage_gcc() {
  echo "GCC build and its tests"
  cmake -S . -B build/gcc -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DFLIC_WERROR=ON -DFLIC_BUILD_BENCH=ON \
    -DFLIC_BUILD_TESTS=ON -DFLIC_BUILD_PYTHON=ON "${desktop[@]}" >/dev/null
  cmake --build build/gcc -j "$jobs"
  ctest --test-dir build/gcc -j "$(ctest_jobs)" --output-on-failure
}

stage_desktop() {
  if [[ "${FLIC_WITH_DESKTOP:-1}" == 0 ]]; then
    echo "Desktop hosts: left out (FLIC_WITH_DESKTOP=0)"
    return 0
  fi
  echo "GDK-Pixbuf loader: Eye of GNOME under Xvfb"
  bash desktop/gdk-pixbuf/tests/ci.sh "$root/build/gcc"
  echo "GIMP plug-in in a real program: GIMP under Xvfb"
  bash desktop/gimp/tests/ci.sh "$root/build/gcc"
  echo "Qt 5 plug-in in a real program: Gwenview under Xvfb"
  bash desktop/qt/tests/ci.sh "$root/build/gcc"
}

stage_asan() {
  echo "Clang build with AddressSanitizer, UndefinedBehaviorSanitizer and the module's invariants checked"
  cmake -S . -B build/asan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFLIC_WERROR=ON -DFLIC_SANITIZE=ON \
    -DFLIC_CHECKED=ON "${desktop[@]}" >/dev/null
  cmake --build build/asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan -j "$(ctest_jobs)" --output-on-failure
}

stage_python() {
  echo "Python package and Pillow plug-in, on the GCC and the sanitizer build"
  bash python/tests/ci.sh "$root/build/gcc" "$root/build/asan"
}

stage_gstreamer() {
  if [[ "${FLIC_WITH_DESKTOP:-1}" == 0 ]]; then
    echo "GStreamer plug-in: left out (FLIC_WITH_DESKTOP=0)"
    return 0
  fi
  echo "GStreamer plug-in in the real tools, and the hostile files on the sanitizer build"
  bash desktop/gstreamer/tests/ci.sh "$root/build/gcc" "$root/build/asan"
}

stage_tsan() {
  echo "Clang build with ThreadSanitizer: readers and libflic handles on many threads"
  cmake -S . -B build/tsan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFLIC_WERROR=ON -DFLIC_TSAN=ON -DFLIC_BUILD_TOOL=OFF >/dev/null
  cmake --build build/tsan -j "$jobs" --target threads_test capi_test
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -R '^(Threads\.|Capi\.(SeparateHandles|TheErrorText))' --output-on-failure
}

# Both fuzz stages share one build, configured alike.
stage_fuzz() {
  echo "Fuzzing the module"
  bash fuzz/ci.sh "$root/build/fuzz"
  echo "Fuzzing libflic"
  bash capi/fuzz/ci.sh "$root/build/fuzz"
}

# With the tests off the build needs only what the product needs: OpenSSL (the tests' MD5) is
# hidden, and the module, the tool, the plug-ins and the example must still build.
stage_release() {
  echo "GCC Release build with the tests off and OpenSSL hidden: module, tool, plug-ins and example"
  cmake -S . -B build/release -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release \
    -DFLIC_WERROR=ON -DFLIC_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON --no-warn-unused-cli "${desktop[@]}" >/dev/null
  cmake --build build/release -j "$jobs"
}

# FLIC_WITH_WEB=0: no browser build (its packages are not installed either).
stage_web() {
  if [[ "${FLIC_WITH_WEB:-1}" == 0 ]]; then
    echo "Browser build: left out (FLIC_WITH_WEB=0)"
    return 0
  fi
  echo "Browser build: WebAssembly, the JavaScript package, the player page in headless Chromium"
  FLIC_JOBS=$jobs bash web/test/ci.sh "$root/build/web" "$root/build/release"
}

# The packages are built once, in the clean system; lintian and the hosts check those.
stage_packages() {
  echo "Debian packages built in a clean Debian 12 system with only the Build-Depends"
  FLIC_JOBS=$jobs bash packaging/tests/clean_chroot_build.sh "$root/build/chroot"
  echo "The same packages: lintian and hosts built against them"
  FLIC_JOBS=$jobs bash packaging/tests/ci.sh "$root/build/deb" "$root/build/chroot/debs"
}

stage_bench() {
  echo "Benchmarks: one short pass"
  bash bench/ci.sh "$root/build/gcc"
}

# Runs one line of stages ("a+b") in order, stopping at the first that fails; with a log
# file, everything goes there. Each stage runs in a subshell of its own with errexit on, so
# that any failing command inside it fails it; the caller turns errexit on again.
failed=()
run_line() {
  set +e
  local line=$1 log=${2:-} name started status
  IFS=+ read -r -a names <<<"$line"
  for name in "${names[@]}"; do
    started=$SECONDS
    if [[ -n $log ]]; then
      (
        set -e
        "stage_$name"
      ) >>"$log" 2>&1
    else
      printf '\n==== %s ====\n' "$name"
      (
        set -e
        "stage_$name"
      )
    fi
    status=$?
    if ((status != 0)); then
      printf '==== %s failed after %d s\n' "$name" $((SECONDS - started))
      return 1
    fi
    printf '==== %s passed in %d s\n' "$name" $((SECONDS - started))
  done
}

# Runs the lines of a group side by side, each to its own log, and reports each as it ends:
# its stages' times, and when it failed, the end of its log.
run_group() {
  local group=$1 line log pid status
  local -A lines=()
  IFS='|' read -r -a members <<<"$group"
  mkdir -p "$logs"
  printf '\n==== side by side: %s (logs in %s) ====\n' "${members[*]}" "${logs#"$root"/}"
  for line in "${members[@]}"; do
    log="$logs/${line//+/-}.log"
    : >"$log"
    run_line "$line" "$log" >"$log.status" 2>&1 &
    lines[$!]=$line
  done
  while ((${#lines[@]} > 0)); do
    set +e
    wait -n -p pid "${!lines[@]}"
    status=$?
    set -e
    line=${lines[$pid]}
    unset "lines[$pid]"
    log="$logs/${line//+/-}.log"
    cat "$log.status"
    rm -f "$log.status"
    if ((status != 0)); then
      printf '\n---- %s: the last 200 lines of %s ----\n' "$line" "${log#"$root"/}"
      tail -n 200 "$log"
      printf -- '---- end of %s ----\n' "${log#"$root"/}"
      failed+=("$line")
    fi
  done
}

# Names given: only those stages, each on its own, in the order of STAGES.
wanted=("$@")
selected() {
  local name=$1 want
  ((${#wanted[@]} == 0)) && return 0
  for want in "${wanted[@]}"; do [[ $want == "$name" ]] && return 0; done
  return 1
}

for name in "${wanted[@]}"; do
  declare -F "stage_$name" >/dev/null || { echo "test.sh: no stage $name" >&2; exit 2; }
done

bash scripts/setup.sh

started=$SECONDS
for entry in "${STAGES[@]}"; do
  if [[ $entry == *'|'* && ${#wanted[@]} == 0 ]]; then
    run_group "$entry"
    continue
  fi
  IFS='|+' read -r -a names <<<"$entry"
  for name in "${names[@]}"; do
    selected "$name" || continue
    run_line "$name"
    status=$?
    set -e
    ((status == 0)) || failed+=("$name")
    # A failed stage before a group leaves the later stages without what they need.
    if ((${#failed[@]} > 0)) && [[ $entry != *'|'* ]]; then break 2; fi
  done
done

if ((${#failed[@]} > 0)); then
  printf '\n==== failed: %s (after %d s) ====\n' "${failed[*]}" $((SECONDS - started))
  exit 1
fi
printf '\n==== All tests passed (in %d s) ====\n' $((SECONDS - started))
