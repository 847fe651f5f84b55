#!/usr/bin/env bash
# CI stage of the Qt plug-ins (their headless tests run with the other CTest tests): a real
# Qt 5 program, Gwenview, plays a sample FLIC file through the built plug-in.
# Usage: desktop/qt/tests/ci.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sample=$here/../../../../shared/flic/real/2422.flc

skip() {
  if [[ ${CI:-} == true ]]; then echo "qt: $1" >&2; exit 1; fi
  echo "qt: $1; Gwenview check skipped"
  exit 0
}
command -v gwenview >/dev/null || skip "gwenview is not installed (FLIC_WITH_GWENVIEW=1 bash scripts/setup.sh installs it)"
[[ -f $sample ]] || skip "sample file missing at $sample"
[[ -f $1/desktop/qt/qt5/plugins/imageformats/libqflic.so ]] || skip "no Qt 5 plug-in in $1"
bash "$here/gwenview_screenshot.sh" "$1" "$sample"
