#!/usr/bin/env bash
# Builds the fuzz targets with Clang, libFuzzer, ASan, UBSan and the module's invariants
# checked in the given build directory, writes the seed corpus and runs both targets side by
# side for a bounded time on it, the shared sample files and what earlier runs in the same
# directory kept. Any finding fails.
set -euo pipefail
build=${1:?usage: fuzz/ci.sh <absolute build directory>}
root=$(cd "$(dirname "$0")/.." && pwd)
shared=$root/../shared/flic
reader_seconds=${FLIC_FUZZ_READER_SECONDS:-120}
identify_seconds=${FLIC_FUZZ_IDENTIFY_SECONDS:-60}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DFLIC_WERROR=ON -DFLIC_SANITIZE=ON -DFLIC_CHECKED=ON -DFLIC_BUILD_FUZZERS=ON -DFLIC_BUILD_TOOL=OFF -DFLIC_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target flic_fuzz_identify flic_fuzz_reader flic_seed_corpus

seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/flic_seed_corpus" "$seeds"
samples=()
if [[ -d $shared/real && -d $shared/hostile ]]; then
  samples=("$shared/real" "$shared/hostile")
elif [[ ${CI:-} == true ]]; then
  echo "fuzz: sample files missing at $shared" >&2
  exit 1
else
  echo "fuzz: sample files not found at $shared; fuzzing from the seed corpus alone" >&2
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# name, seconds, longest input
run() {
  local name=$1 seconds=$2 max_len=$3
  local corpus=$build/corpus/$name findings=$build/findings/$name
  mkdir -p "$corpus" "$findings"
  "$build/fuzz/$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len="$max_len" \
    -dict="$root/fuzz/flic.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" "$seeds" "${samples[@]}" >"$build/$name.log" 2>&1
}

run flic_fuzz_reader "$reader_seconds" 32768 & reader=$!
run flic_fuzz_identify "$identify_seconds" 64 & identify=$!
status=0
wait "$reader" || status=1
wait "$identify" || status=1

for name in flic_fuzz_reader flic_fuzz_identify; do
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log" | tail -n 1)
  echo "fuzz: $name: ${execs:-?} executions"
done
if ((status != 0)); then
  for name in flic_fuzz_reader flic_fuzz_identify; do
    grep -q -E 'ERROR|SUMMARY|Test unit written|out of bounds' "$build/$name.log" && tail -n 60 "$build/$name.log"
  done
  echo "fuzz: a finding; the failing inputs are in $build/findings" >&2
  exit 1
fi
echo "fuzz: no finding"
