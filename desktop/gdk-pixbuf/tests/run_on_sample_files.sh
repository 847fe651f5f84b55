#!/usr/bin/env bash
# Runs the C host on every sample file of one folder; skips (fails under CI=true) without them.
#   run_on_sample_files.sh HOST loaded|refused real|hostile
set -euo pipefail
host=$1 expect=$2 kind=$3
dir="$FLIC_SHARED_DIR/$kind"
if [[ ! -d $dir ]]; then
  if [[ ${CI:-} == true ]]; then echo "sample files missing at $dir" >&2; exit 1; fi
  echo "sample files not found at $dir; skipped"
  exit 0
fi
files=("$dir"/*)
exec "$host" "$expect" "${files[@]}"
