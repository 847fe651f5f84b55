#!/usr/bin/env bash
# GIMP, the real program, opens a FLIC file through the built plug-in in a virtual X display:
# the window must name one layer per frame and show the top layer (the last frame) pixel for
# pixel as flictool writes it, inside the layer's boundary. Keeps the screenshot when asked.
#
# Usage: desktop/gimp/tests/gimp_screenshot.sh [BUILD_DIR] [FILE] [SCREENSHOT.png]
#   BUILD_DIR   a build of the project (default build/gcc)
#   FILE        the animation (default ../shared/flic/real/2422.flc)
# Needs gimp, xvfb, x11-utils and imagemagick. Exit status 0 when GIMP showed the layers, 1 when
# not, 2 when something it needs is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(cd "${1:-$root/build/gcc}" && pwd)
file=$(realpath "${2:-$root/../shared/flic/real/2422.flc}")
keep=${3:-}

for tool in Xvfb gimp-2.10 xwininfo import convert identify python3; do
  command -v "$tool" >/dev/null || { echo "gimp_screenshot: $tool is not installed" >&2; exit 2; }
done
plugin=$build/desktop/gimp/plug-ins/file-flic
for needed in "$plugin/file-flic" "$build/libflicreader.so" "$build/flictool/flictool" "$file"; do
  [[ -e $needed ]] || { echo "gimp_screenshot: $needed is missing" >&2; exit 2; }
done

source "$root/testkit/screen_session.sh"
screen_begin gimp_screenshot 1280x800x24

# GIMP draws the layer's boundary over its outer pixels: the frames are compared within it.
"$build/flictool/flictool" png "$file" "$work/whole" >/dev/null
mkdir "$work/frames"
for picture in "$work"/whole/frame-*.png; do convert "$picture" -shave 1x1 "$work/frames/${picture##*/}"; done
frames=$(find "$work/frames" -name 'frame-*.png' | wc -l)
last=$(printf 'frame-%04d.png' "$frames")

# A private profile in a fresh home with the built plug-in, in one window so that the layers
# are in the picture.
profile=$work/profile
mkdir -p "$profile/plug-ins"
ln -s "$plugin" "$profile/plug-ins/file-flic"
sed -e 's/(position 200 100)/(position 0 0)/' -e 's/(size 1024 768)/(size 1280 800)/' -e 's/(position 336)/(position 160)/' -e 's/"205"/"330"/' \
  /etc/gimp/2.0/sessionrc >"$profile/sessionrc"
echo '(single-window-mode yes)' >>"$profile/sessionrc"
GIMP2_DIRECTORY=$profile FLIC_READER_MODULE=$build/libflicreader.so \
  screen_start "$work/gimp.log" gimp-2.10 --no-splash --no-fonts "$file"

# GIMP's title names the image's layers once it is open.
title=
for _ in $(seq 120); do
  sleep 0.5
  name=${file##*/}
  title=$(xwininfo -root -tree | grep -o "\"\[${name%.*}\][^\"]*\"" | head -n 1 || true)
  [[ $title == *" $frames layers"* ]] && break
done
[[ $title == *" $frames layers"* ]] ||
  { echo "gimp_screenshot: no GIMP window with $frames layers (title: ${title:-none})" >&2; tail -5 "$work/gimp.log" >&2; exit 1; }

shown=
for _ in $(seq 20); do
  sleep 0.5
  shown=$(screen_shows "$work/frames" "$work/shot.png")
  [[ " $shown " == *" $frames "* ]] && break
done
[[ -z $keep ]] || cp "$work/shot.png" "$keep"
[[ " $shown " == *" $frames "* ]] ||
  { echo "gimp_screenshot: GIMP does not show frame $frames (${last}) on screen (shows: ${shown:-none})" >&2; exit 1; }
echo "gimp_screenshot: GIMP shows $title with frame $frames on top"
