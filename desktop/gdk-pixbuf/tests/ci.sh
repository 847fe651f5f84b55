#!/usr/bin/env bash
# CI stage: Eye of GNOME under Xvfb plays a real FLIC file through the built loader; then the
# viewers' figures (time per advance, frame 1's memory) are printed.
#   ci.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sample="$here/../../../../shared/flic/real/PRAX4.FLI"
if [[ ! -f $sample ]]; then
  if [[ ${CI:-} == true ]]; then echo "sample files missing at $(dirname "$sample")" >&2; exit 1; fi
  echo "sample files not found beside the project; skipped"
  exit 0
fi
bash "$here/eog_screenshot.sh" "$1" "$sample"
bash "$here/viewer_bench.sh" "$1"
