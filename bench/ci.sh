#!/usr/bin/env bash
# One short pass of the built benchmark suite, small pictures only: proves that it builds,
# that every case decodes the picture it should and that the counters come out. The figures
# of such a pass mean nothing; see bench/README.md for a real run.
#
#   bash bench/ci.sh ABS_BUILD_DIR
set -euo pipefail
build=${1:?usage: bench/ci.sh ABS_BUILD_DIR}
suite="$build/bench/flic_bench"
[[ -x $suite ]] || { echo "bench/ci.sh: $suite not built (configure with -DFLIC_BUILD_BENCH=ON)" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# A case whose check fails reports an error instead of figures; that fails the pass.
"$suite" --quick --benchmark_filter='320x200|RealFile/|VersusFfmpeg/' --benchmark_format=console >"$out" 2>&1 || { cat "$out"; exit 1; }
cat "$out"
if grep -v 'FFmpeg decodes no frame' "$out" | grep -q 'ERROR OCCURRED'; then
  echo "bench/ci.sh: a benchmark case failed its check" >&2
  exit 1
fi
grep -q '^FliCopy/320x200' "$out" || { echo "bench/ci.sh: no case ran" >&2; exit 1; }
