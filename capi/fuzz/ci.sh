#!/usr/bin/env bash
# Fuzzes libflic for a bounded time in the given build directory (the fuzz stage's, configured
# as it is there): open from memory, frame 1 and the stamp copied out, steps and seeks, from the
# seed corpus, the sample files and what earlier runs in the same directory kept. Any finding
# fails, with the failing input kept in <build>/findings/libflic_fuzz.
set -euo pipefail
build=${1:?usage: capi/fuzz/ci.sh <absolute build directory>}
root=$(cd "$(dirname "$0")/../.." && pwd)
shared=$root/../shared/flic
seconds=${FLIC_FUZZ_LIBFLIC_SECONDS:-60}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DFLIC_WERROR=ON -DFLIC_SANITIZE=ON -DFLIC_CHECKED=ON -DFLIC_BUILD_FUZZERS=ON -DFLIC_BUILD_TOOL=OFF -DFLIC_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target libflic_fuzz flic_seed_corpus

seeds=$build/libflic_seeds
rm -rf "$seeds"
"$build/fuzz/flic_seed_corpus" "$seeds" >/dev/null
inputs=("$seeds")
if [[ -d $shared/real && -d $shared/hostile ]]; then
  inputs+=("$shared/real" "$shared/hostile")
elif [[ ${CI:-} == true ]]; then
  echo "libflic fuzz: sample files missing at $shared" >&2
  exit 1
fi

corpus=$build/corpus/libflic_fuzz findings=$build/findings/libflic_fuzz log=$build/libflic_fuzz.log
mkdir -p "$corpus" "$findings"
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/capi/fuzz/libflic_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=32768 \
  -dict="$root/fuzz/flic.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
  "$corpus" "${inputs[@]}" >"$log" 2>&1 || status=1
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
echo "libflic fuzz: ${execs:-?} executions"
if ((status != 0)); then
  tail -n 60 "$log"
  echo "libflic fuzz: a finding; the failing input is in $findings" >&2
  exit 1
fi
echo "libflic fuzz: no finding"
