#!/usr/bin/env bash
# Eye of GNOME under Xvfb shows a FLIC file through the built loader and module: two
# screenshots a moment apart must each show one of the file's frames pixel for pixel, and
# different frames (it plays). The frames to compare with come from the module through flictool.
#   eog_screenshot.sh BUILD_DIR FLIC_FILE [SAVE_SCREENSHOT.png]
set -euo pipefail
build=$(cd "$1" && pwd)
file=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
save=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
loader="$build/desktop/gdk-pixbuf/libpixbufloader-flic.so"
for needed in "$loader" "$build/libflicreader.so" "$build/flictool/flictool"; do
  [[ -e $needed ]] || { echo "eog_screenshot: $needed is missing; build first" >&2; exit 2; }
done

source "$here/../../../testkit/screen_session.sh"
screen_begin eog_screenshot 800x600x24

# The system's loaders (eog's own icons need them) and ours, in a cache of this run's own; the
# FLIC file type in a data folder of its own.
query=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)
"$query" "$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)"/*.so "$loader" >"$work/loaders.cache" 2>/dev/null
mkdir -p "$work/xdg/mime/packages"
cp "$here/../flic-mime.xml" "$work/xdg/mime/packages/"
update-mime-database "$work/xdg/mime" >/dev/null 2>&1
"$build/flictool/flictool" --module "$build/libflicreader.so" png "$file" "$work/frames" >/dev/null
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export GDK_PIXBUF_MODULE_FILE="$work/loaders.cache" XDG_DATA_HOME="$work/xdg" GSETTINGS_BACKEND=memory
export FLIC_READER_MODULE="$build/libflicreader.so" NO_AT_BRIDGE=1
screen_start "$work/eog.log" dbus-run-session -- eog "$file"

# Wait until the picture is up, then take two screenshots a little more than a frame apart.
first=""
for _ in $(seq 40); do
  sleep 0.25
  first=$(screen_shows "$work/frames" "$work/shot1.png")
  [[ -n $first ]] && break
done
[[ -n $first ]] || { echo "eog_screenshot: no frame of $file appeared on the screen" >&2; cat "$work/eog.log" >&2; exit 1; }
second=""
for _ in $(seq 10); do
  sleep 0.4
  second=$(screen_shows "$work/frames" "$work/shot2.png")
  # Frames of the same picture as the first do not show that it plays.
  [[ -n $second && " $second " != *" ${first%% *} "* ]] && break
  second=""
done
[[ -n $second ]] || { echo "eog_screenshot: the screen kept showing frame(s) $first" >&2; exit 1; }

echo "eog_screenshot: first screenshot shows frame(s) $first; the second frame(s) $second"
if [[ -n $save ]]; then cp "$work/shot1.png" "$save"; echo "eog_screenshot: saved $save"; fi
