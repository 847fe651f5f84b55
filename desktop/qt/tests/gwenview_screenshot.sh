#!/usr/bin/env bash
# Gwenview (Qt 5) shows a FLIC file through the built plug-in, in a virtual X display: two
# screenshots a moment apart must each show one of the animation's frames, unscaled and
# pixel for pixel as flictool writes them, and not the same one.
#
# Usage: desktop/qt/tests/gwenview_screenshot.sh [BUILD_DIR] [FILE] [SCREENSHOT.png]
#   BUILD_DIR   a build of the project (default build/gcc)
#   FILE        the animation (default ../shared/flic/real/2422.flc); frames must differ
#   SCREENSHOT  where to keep the first screenshot (default: not kept)
# Needs gwenview, xvfb and imagemagick. Exit status 0 when the frames were seen, 1 when not,
# 2 when something it needs is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(cd "${1:-$root/build/gcc}" && pwd)
file=$(realpath "${2:-$root/../shared/flic/real/2422.flc}")
keep=${3:-}

for tool in Xvfb gwenview import convert identify python3; do
  command -v "$tool" >/dev/null || { echo "gwenview_screenshot: $tool is not installed" >&2; exit 2; }
done
plugins=$build/desktop/qt/qt5/plugins
for needed in "$plugins/imageformats/libqflic.so" "$build/libflicreader.so" "$build/flictool/flictool" "$file"; do
  [[ -e $needed ]] || { echo "gwenview_screenshot: $needed is missing" >&2; exit 2; }
done

source "$root/testkit/screen_session.sh"
screen_begin gwenview_screenshot 1024x768x24

"$build/flictool/flictool" png "$file" "$work/frames" >/dev/null

QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH=$plugins FLIC_READER_MODULE=$build/libflicreader.so \
  screen_start "$work/gwenview.log" gwenview "$file"

# Wait for the first frame on screen, then for a different one a moment later.
first=
for _ in $(seq 60); do
  sleep 0.5
  first=$(screen_shows "$work/frames" "$work/first.png")
  [[ -n $first ]] && break
done
[[ -n $first ]] || { echo "gwenview_screenshot: no frame of $file appeared on screen" >&2; tail -5 "$work/gwenview.log" >&2; exit 1; }
second=
for _ in $(seq 5); do
  sleep 0.4
  second=$(screen_shows "$work/frames" "$work/second.png")
  [[ -n $second && " $second " != *" ${first%% *} "* ]] && break
done
echo "gwenview_screenshot: first screenshot shows frame(s) $first, the second frame(s) ${second:-none}"
# Kept without the empty screen around the window.
[[ -n $keep ]] && convert "$work/first.png" -bordercolor black -border 1 -trim +repage "$keep"
if [[ -z $second || " $second " == *" ${first%% *} "* ]]; then
  echo "gwenview_screenshot: the animation did not move on" >&2
  exit 1
fi
echo "gwenview_screenshot: Gwenview plays $(basename "$file") through the plug-in"
