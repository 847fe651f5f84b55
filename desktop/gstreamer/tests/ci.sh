#!/usr/bin/env bash
# CI stage of the GStreamer plug-in: its tests in the real GStreamer (decodebin, playbin
# and push mode over every sample file, playbin3, seeks, queries, gst-discoverer-1.0 and the
# video thumbnailer, headless), against the GCC build, and GNOME Videos playing a file under
# Xvfb; then the hostile files again against the
# sanitizer build, with the sanitizers' runtime preloaded into the unsanitized GStreamer tools.
# The plug-in is found through GST_PLUGIN_PATH with a registry of this run's own, so the
# user's registry is never touched.
#
#   bash desktop/gstreamer/tests/ci.sh ABS_GCC_BUILD [ABS_ASAN_BUILD]
set -euo pipefail
gcc_build=${1:?usage: desktop/gstreamer/tests/ci.sh ABS_GCC_BUILD [ABS_ASAN_BUILD]}
asan_build=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
python=/usr/bin/python3
fail() { echo "gstreamer: $*" >&2; exit 1; }
skip() {
  if [[ ${CI:-} == true ]]; then fail "$1"; fi
  echo "gstreamer: $1; the GStreamer checks are skipped"
  exit 0
}

command -v gst-launch-1.0 >/dev/null || skip "gst-launch-1.0 is missing (Debian package gstreamer1.0-tools)"
command -v totem-video-thumbnailer >/dev/null || skip "totem-video-thumbnailer is missing (Debian package totem)"
"$python" -c 'import pytest, PIL, gi; gi.require_version("Gst", "1.0")' 2>/dev/null ||
  skip "Debian's python3-pytest, python3-pil, python3-gi and gir1.2-gstreamer-1.0 are needed"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run_tests() {
  local build=$1
  shift
  local plugins="$build/desktop/gstreamer/plugins"
  [[ -f $plugins/libgstflic.so ]] || fail "no plug-in in $plugins (is the build configured with FLIC_BUILD_GSTREAMER?)"
  (cd "$scratch" && env -u GST_PLUGIN_SYSTEM_PATH "$@" GST_PLUGIN_PATH="$plugins" GST_REGISTRY="$scratch/registry-${build##*/}.bin" \
    FLIC_READER_MODULE="$build/libflicreader.so" FLIC_GST_FIXTURES="$build/desktop/gstreamer/tests/fixtures" \
    FLIC_SHARED_DIR="${FLIC_SHARED_DIR:-$root/../shared/flic}" PYTHONDONTWRITEBYTECODE=1 \
    "$python" -m pytest -q -p no:cacheprovider "$here/test_gstreamer.py" "${pytest_args[@]}")
}

echo "-- against $gcc_build"
pytest_args=()
run_tests "$gcc_build"

echo "-- one short pass of the benchmark against flxdec (its figures mean little here)"
(cd "$scratch" && env GST_PLUGIN_PATH="$gcc_build/desktop/gstreamer/plugins" GST_REGISTRY="$scratch/registry-bench.bin" \
  FLIC_READER_MODULE="$gcc_build/libflicreader.so" "$python" "$here/versus_flxdec_bench.py" \
  "${FLIC_SHARED_DIR:-$root/../shared/flic}" --rounds 1) || fail "the benchmark against flxdec did not run"

echo "-- GNOME Videos under Xvfb"
sample="${FLIC_SHARED_DIR:-$root/../shared/flic}/real/PRAX4.FLI"
if [[ ! -f $sample ]]; then
  [[ ${CI:-} != true ]] || fail "sample file missing at $sample"
  echo "gstreamer: sample file missing at $sample; the GNOME Videos check is skipped"
else
  status=0
  bash "$here/totem_screenshot.sh" "$gcc_build" "$sample" || status=$?
  if ((status == 2)); then
    [[ ${CI:-} != true ]] || fail "the GNOME Videos check lacks what it needs"
    echo "gstreamer: the GNOME Videos check is skipped"
  elif ((status != 0)); then
    exit "$status"
  fi
fi

[[ -n $asan_build ]] || exit 0
echo "-- the hostile files against $asan_build, under the sanitizers"
runtime=$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)
[[ -f $runtime ]] || fail "the AddressSanitizer runtime is missing ($runtime)"
nm -D "$asan_build/desktop/gstreamer/plugins/libgstflic.so" | grep __asan_init >/dev/null ||
  fail "$asan_build's plug-in is not built with AddressSanitizer"
# Leaks are not checked: GLib keeps its type system to the end.
pytest_args=(-k "hostile or cut_file or bad_files")
run_tests "$asan_build" LD_PRELOAD="$runtime" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
