#!/usr/bin/env bash
# Every door against the peer a user would pick, side by side in one run: libflic's RGBA frames
# and the GDK-Pixbuf animation against the step they are made of, the Python plug-in against
# Pillow's own FLI reader, the browser's frame() and frameInto() against advance(), flictool's
# gif and y4m against ffmpeg's command line, and the bytes each host reads. Figures only: the
# machines are shared, so nothing here passes or fails on time.
#
#   bash bench/doors/run.sh BUILD [WEB_OUT]
# BUILD: a build with the bench, the GDK-Pixbuf loader and the Python package (build/gcc);
# WEB_OUT: web/build.sh's output, for the browser's figures (left out when absent). The sample
# files come from FLIC_SHARED_DIR (default ../shared/flic); the made files are written here.
set -euo pipefail
doors=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$doors")")
build=$(cd "${1:?usage: bench/doors/run.sh BUILD [WEB_OUT]}" && pwd)
web=${2:-}
shared=${FLIC_SHARED_DIR:-$root/../shared/flic}
[[ -d $shared/real ]] || { echo "run.sh: no sample files in $shared (set FLIC_SHARED_DIR)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/flic_made_files" --large "$work"
files=("$shared"/real/* "$work"/made_*)
export FLIC_READER_MODULE=$build/libflicreader.so PYTHONPATH=$build/python

echo "== libflic: RGBA frames over the step alone (module decode and row copies)"
"$build/bench/flic_rgba_bench" "${files[@]}"
echo
echo "== GDK-Pixbuf: the animation's advance() over libflic's step"
GDK_PIXBUF_MODULE_FILE=$build/desktop/gdk-pixbuf/tests/environment/loaders.cache \
  /usr/bin/python3 "$doors/gdk_iteration.py" "${files[@]}"
echo
echo "== Python: the plug-in over Pillow's own FLI reader; flic.open over libflic"
/usr/bin/python3 "$doors/pillow_ratio.py" "${files[@]}"
if [[ -n $web ]]; then
  echo
  echo "== Browser: frame() and frameInto() over advance()"
  NODE_PATH=${NODE_PATH:-/usr/share/nodejs} node "$root/web/bench/js_speed.mjs" "$(cd "$web" && pwd)/package" "${files[@]}" |
    awk -F '\t' 'BEGIN { printf "%-26s %7s %10s %10s %10s %8s %8s\n", "file", "frames", "advance/s", "frame/s", "into/s", "frame-x", "into-x" }
      { printf "%-26s %7d %10d %10d %10d %7.2fx %7.2fx\n", $1, $2, $3, $4, $5, $3 / $4, $6 }'
fi
echo
echo "== flictool against ffmpeg; bytes read"
bash "$doors/exports_vs_ffmpeg.sh" "$build" "${files[@]}"
