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

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The system's loaders (eog's own icons need them) and ours, in a cache of this run's own; the
# FLIC file type in a data folder of its own; a fresh home, so no settings of the user's apply.
query=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)
"$query" "$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)"/*.so "$loader" >"$work/loaders.cache" 2>/dev/null
mkdir -p "$work/xdg/mime/packages" "$work/home"
cp "$here/flic-mime.xml" "$work/xdg/mime/packages/"
update-mime-database "$work/xdg/mime" >/dev/null 2>&1
"$build/flictool/flictool" --module "$build/libflicreader.so" png "$file" "$work/frames" >/dev/null
frames=("$work/frames"/frame-*.png)

setsid Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "eog_screenshot: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export GDK_PIXBUF_MODULE_FILE="$work/loaders.cache" XDG_DATA_HOME="$work/xdg" GSETTINGS_BACKEND=memory
export FLIC_READER_MODULE="$build/libflicreader.so" NO_AT_BRIDGE=1

setsid dbus-run-session -- eog "$file" >"$work/eog.log" 2>&1 &
pids+=($!)

shoot() { import -window root "$1"; }
shows() { /usr/bin/python3 "$here/find_frame_on_screen.py" "$1" "${frames[@]}"; }

# Wait until the picture is up, then take two screenshots a little more than a frame apart.
first=""
for _ in $(seq 40); do
  sleep 0.25
  shoot "$work/shot1.png"
  if first=$(shows "$work/shot1.png"); then break; fi
done
[[ -n $first ]] || { echo "eog_screenshot: no frame of $file appeared on the screen" >&2; cat "$work/eog.log" >&2; exit 1; }
second=""
for _ in $(seq 10); do
  sleep 0.4
  shoot "$work/shot2.png"
  second=$(shows "$work/shot2.png") || continue
  # Two frames of the same picture do not show that it plays.
  if ! cmp -s "${first%% *}" "${second%% *}"; then break; fi
  second=""
done
[[ -n $second ]] || { echo "eog_screenshot: the screen kept showing $(basename "${first%% *}")" >&2; exit 1; }

echo "eog_screenshot: first screenshot shows $(basename "${first%% *}") at ${first#* }; second shows $(basename "${second%% *}") at ${second#* }"
if [[ -n $save ]]; then cp "$work/shot1.png" "$save"; echo "eog_screenshot: saved $save"; fi
