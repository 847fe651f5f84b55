#!/usr/bin/env bash
# Decoding speed of the browser build against the native one, and the size of what a page
# loads. Figures only: these machines are shared, so nothing here passes or fails on time.
#
#   web/bench/run.sh [--quick] NATIVE_BUILD [WEB_OUT]
# --quick: runs of 0.02 s, to see that it all works (what CI runs).
# NATIVE_BUILD: a native Release build with libflic and the module (e.g. build/release);
# WEB_OUT: what web/build.sh made (default build/web). The wasm program is built in
# build/wasm (FLIC_WASM_BUILD) beside the page's.
set -euo pipefail
quick=()
if [[ ${1:-} == --quick ]]; then quick=(--quick); shift; fi
bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$bench")")
native=$(cd "${1:?usage: web/bench/run.sh NATIVE_BUILD [WEB_OUT]}" && pwd)
out=$(cd "${2:-$root/build/web}" && pwd)
build=${FLIC_WASM_BUILD:-$root/build/wasm}
shared=${FLIC_SHARED_DIR:-$root/../shared/flic}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

[[ -f $native/capi/libflic.so && -f $native/libflicreader.so ]] || { echo "run.sh: no libflic and module in $native" >&2; exit 1; }
[[ -d $shared/real ]] || { echo "run.sh: no sample files in $shared (set FLIC_SHARED_DIR)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -std=c11 -D_POSIX_C_SOURCE=200809L -I"$root/capi" -I"$root" "$bench/decode_speed.c" -o "$work/decode_speed" \
  -L"$native/capi" -lflic -Wl,-rpath,"$native/capi"
cmake --build "$build" --target flic_decode_speed >/dev/null

files=()
for name in a.fli ANN2.FLI PRAX4.FLI UNTITLED.F 2422.flc SUN.CEL flc.hexpat.flc; do files+=("$shared/real/$name"); done
FLIC_READER_MODULE=$native/libflicreader.so "$work/decode_speed" "${quick[@]}" "${files[@]}" >"$work/native"
node "$build/web/decode-speed.js" "${quick[@]}" "${files[@]}" >"$work/wasm"
node "$bench/js_speed.mjs" "${quick[@]}" "$out/package" "${files[@]}" >"$work/js"

runs="0.3 s"
if ((${#quick[@]})); then runs="0.02 s, too short to trust"; fi
echo "Frames a second (median of 5 runs of $runs round each loop):"
printf '%-16s %7s %10s %10s %10s %12s %12s %8s %8s %8s\n' file frames native wasm-C JS-advance 'JS+frame()' 'JS+into()' \
  time-x frame-x into-x
join -t $'\t' <(sort "$work/native") <(sort "$work/wasm") | join -t $'\t' - <(sort "$work/js") |
  awk -F '\t' '{ printf "%-16s %7d %10d %10d %10d %12d %12d %7.2fx %7.2fx %7.2fx\n", $1, $2, $3, $5, $7, $8, $9, $3 / $5, $7 / $8, $10 }'
echo "time-x: the wasm build's time per frame over the native build's, both through the C API."
echo "frame-x, into-x: a step with frame() (copies) or frameInto() (one ImageData) over a step alone."

sizes=("$out/package/flic.js" "$out/package/flic-core.js" "$out/package/flic-core.wasm")
total=$(cat "${sizes[@]}" | wc -c)
gzipped=$(for f in "${sizes[@]}"; do gzip -9c "$f"; done | wc -c)
echo "Package: flic.js $(wc -c <"${sizes[0]}"), flic-core.js $(wc -c <"${sizes[1]}"), flic-core.wasm $(wc -c <"${sizes[2]}") bytes;" \
  "together $total bytes ($((total / 1024)) KiB; the budget is 150 KB), $gzipped gzipped"
