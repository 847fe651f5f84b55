#!/usr/bin/env bash
# Gwenview (Qt 5) shows a FLIC file through the built plug-in, in a virtual X display: two
# screenshots a moment apart must each show one of the animation's frames, unscaled and
# pixel for pixel as flictool writes them, and not the same one.
#
# Usage: desktop/qt/gwenview_screenshot.sh [BUILD_DIR] [FILE] [SCREENSHOT.png]
#   BUILD_DIR   a build of the project (default build/gcc)
#   FILE        the animation (default ../shared/flic/real/2422.flc); frames must differ
#   SCREENSHOT  where to keep the first screenshot (default: not kept)
# Needs gwenview, xvfb and imagemagick. Exit status 0 when the frames were seen, 1 when not,
# 2 when something it needs is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build/gcc}" && pwd)
file=$(realpath "${2:-$root/../shared/flic/real/2422.flc}")
keep=${3:-}

for tool in Xvfb gwenview import convert identify python3; do
  command -v "$tool" >/dev/null || { echo "gwenview_screenshot: $tool is not installed" >&2; exit 2; }
done
plugins=$build/desktop/qt/qt5/plugins
for needed in "$plugins/imageformats/libflic.so" "$build/libflicreader.so" "$build/flictool/flictool" "$file"; do
  [[ -e $needed ]] || { echo "gwenview_screenshot: $needed is missing" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb=
viewer=
cleanup() {
  [[ -n $viewer ]] && kill "$viewer" 2>/dev/null || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/flictool/flictool" png "$file" "$work/frames" >/dev/null

# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "gwenview_screenshot: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")

# A fresh home, so no earlier settings (zoom, last folder) play a part.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
HOME=$work/home XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH=$plugins \
  FLIC_READER_MODULE=$build/libflicreader.so gwenview "$file" >"$work/gwenview.log" 2>&1 &
viewer=$!

shoot() { import -window root "$1"; python3 "$here/screen_frames.py" "$work/frames" "$1" | cut -d' ' -f2-; }

# Wait for the first frame on screen, then for a different one a moment later.
first=
for _ in $(seq 60); do
  sleep 0.5
  first=$(shoot "$work/first.png")
  [[ -n $first ]] && break
done
[[ -n $first ]] || { echo "gwenview_screenshot: no frame of $file appeared on screen" >&2; tail -5 "$work/gwenview.log" >&2; exit 1; }
second=
for _ in $(seq 5); do
  sleep 0.4
  second=$(shoot "$work/second.png")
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
