#!/usr/bin/env bash
# CI stage of the GIMP plug-in (its batch-mode test runs with the other CTest tests): GIMP
# itself, under Xvfb, opens a sample file as layers through the built plug-in.
# Usage: desktop/gimp/tests/ci.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sample=$here/../../../../shared/flic/real/2422.flc

skip() {
  if [[ ${CI:-} == true ]]; then echo "gimp: $1" >&2; exit 1; fi
  echo "gimp: $1; GIMP check skipped"
  exit 0
}
command -v gimp-2.10 >/dev/null || skip "gimp is not installed (bash scripts/setup.sh installs it)"
[[ -f $sample ]] || skip "sample file missing at $sample"
[[ -x $1/desktop/gimp/plug-ins/file-flic/file-flic ]] || skip "no GIMP plug-in in $1"
bash "$here/gimp_screenshot.sh" "$1" "$sample"
