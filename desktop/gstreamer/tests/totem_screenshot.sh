#!/usr/bin/env bash
# GNOME Videos, the real program, opens a FLIC file through the built plug-in in a virtual X
# display: the screenshot, taken while it plays, must show one of the file's frames scaled to
# the window, far closer to it than to the file's other frames. Keeps the screenshot when asked.
#
# Usage: desktop/gstreamer/tests/totem_screenshot.sh BUILD_DIR FILE [SCREENSHOT.png]
# Needs totem, xvfb, dbus-daemon, imagemagick and python3-pil. Exit status 0 when totem showed
# the file, 1 when not, 2 when something it needs is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(cd "${1:?usage: totem_screenshot.sh BUILD_DIR FILE [SCREENSHOT.png]}" && pwd)
file=$(realpath "${2:?}")
keep=${3:-}
for tool in Xvfb totem dbus-run-session import; do
  command -v "$tool" >/dev/null || { echo "totem_screenshot: $tool is not installed" >&2; exit 2; }
done

source "$root/testkit/screen_session.sh"
screen_begin totem_screenshot 1024x768x24
"$build/flictool/flictool" png "$file" "$work/frames" >/dev/null
export GST_PLUGIN_PATH=$build/desktop/gstreamer/plugins GST_REGISTRY=$work/registry.bin FLIC_READER_MODULE=$build/libflicreader.so
# A session bus of its own, which ends with the program.
screen_start "$work/totem.log" dbus-run-session -- totem "$file"

verdict=
for _ in $(seq 40); do
  sleep 0.5
  import -window root "$work/shot.png" 2>/dev/null || continue
  verdict=$(/usr/bin/python3 - "$work/shot.png" "$work/frames" <<'PY'
import pathlib, sys
from PIL import Image, ImageChops, ImageStat
shot = Image.open(sys.argv[1]).convert("RGB")
frames = [Image.open(path).convert("RGB") for path in sorted(pathlib.Path(sys.argv[2]).glob("frame-*.png"))]
pixels = shot.load()
# The picture spans what is lit across the window, below its header bar (46 rows); its top may
# stand under the bar and its foot under the controls (the first row lit across its width).
lit = lambda x, y: sum(pixels[x, y]) > 30
cols = [x for x in range(shot.width) if any(lit(x, y) for y in range(60, 300, 4))]
if len(cols) < 50:
    sys.exit(0)
left, right = cols[0], cols[-1] + 1
width = right - left
foot = next((y for y in range(100, shot.height) if all(lit(x, y) for x in range(left, right, 8))), 300)
def difference(frame, top):
    scaled = frame.resize((width, round(frame.height * width / frame.width)), Image.BILINEAR)
    a, b = max(46, top), min(foot, top + scaled.height)
    return sum(ImageStat.Stat(ImageChops.difference(scaled.crop((0, a - top, width, b - top)), shot.crop((left, a, right, b)))).mean) / 3
middle = frames[len(frames) // 2]
top = min(range(0, 120), key=lambda y: difference(middle, y))
scores = [difference(frame, top) for frame in frames]
best = min(range(len(scores)), key=scores.__getitem__)
print(best + 1, round(scores[best], 2), round(max(scores), 2))
PY
)
  [[ -n $verdict ]] || continue
  read -r frame best worst <<<"$verdict"
  # Scaling here and totem's own differ by a level or two; other frames differ by far more. A
  # shot taken while the window is still being drawn is followed by another.
  if awk -v b="$best" -v w="$worst" 'BEGIN { exit !(b < 3 && w > 5 * b) }'; then
    [[ -z $keep ]] || cp "$work/shot.png" "$keep"
    echo "totem_screenshot: GNOME Videos shows frame $frame of ${file##*/} (mean difference $best; the farthest frame's $worst)"
    exit 0
  fi
done
tail -n 20 "$work/totem.log"
echo "totem_screenshot: GNOME Videos showed no frame of ${file##*/} in 20 s (last: closest frame ${frame:-none} at ${best:-}; the farthest's ${worst:-})" >&2
exit 1
