#!/usr/bin/env bash
# The FLIC writer beside its peers, on the sample files: the frame bytes of each file
# re-encoded by `flictool make` (default, compatible choices) against the original's frame
# bytes and against GIMP's FLI export of the same frames; whether FFmpeg, GStreamer's flxdec
# and Pillow decode the re-encoded file exactly as they decode the original; and the time of
# `flictool make` on a 640x480 file of 100 frames beside `flictool gif` of it, run in turn.
# Prints Markdown tables.
#   bash bench/writer_sizes.sh [BUILD_DIR]
# Needs gimp (its batch mode), ffmpeg, gst-launch-1.0 and python3-pil; the build's Python
# package gives the module's frames, against which each decoder is judged
# (bench/writer_decoders.py).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/gcc}" && pwd)
tool=$build/flictool/flictool
python=/usr/bin/python3
for program in gimp-console-2.10 ffmpeg gst-launch-1.0; do
  command -v "$program" >/dev/null || { echo "writer_sizes: $program is needed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The bytes of a file's frame records: from frame 1 (past a prefix record) to the end of the
# last counted frame, or of the ring frame when the header says there is one.
frame_bytes() {
  "$python" - "$1" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
magic, frames = struct.unpack_from('<HH', b, 4)
flags = struct.unpack_from('<H', b, 14)[0]
first = struct.unpack_from('<I', b, 80)[0] if magic == 0xAF12 else 0
at = first or 128
if at + 6 <= len(b) and struct.unpack_from('<H', b, at + 4)[0] == 0xF100:
    at += struct.unpack_from('<I', b, at)[0]
start = at
for _ in range(frames + (1 if flags == 3 else 0)):
    if at + 16 > len(b):
        break
    size = struct.unpack_from('<I', b, at)[0]
    if size < 16:
        break
    at = min(at + size, len(b))
print(at - start)
PY
}

# Each independent decoder on the original and on ours, judged against the module's frames.
decoders() {
  PYTHONPATH="$build/python" FLIC_READER_MODULE="$build/libflicreader.so" "$python" bench/writer_decoders.py "$1" "$2"
}

ratio() { "$python" -c "print('%.3f' % ($1 / $2))"; }

echo "| file | frames | original frame bytes | ours | ours / original | GIMP's FLI | ours / GIMP | FFmpeg: original / ours | GStreamer | Pillow |"
echo "|---|---:|---:|---:|---:|---:|---:|---|---|---|"
total_original=0 total_ours=0 total_gimp=0 smaller_than_gimp=0 files=0
for file in ../shared/flic/real/*; do
  name=$(basename "$file")
  info=$("$tool" info --json "$file")
  frames=$("$python" -c "import json,sys; d=json.loads(sys.argv[1]); print(d.get('whole_frames', d.get('frames')))" "$info")
  kind=flc
  [[ $("$python" -c "import json,sys; print(json.loads(sys.argv[1]).get('kind',''))" "$info") == FLI ]] && kind=fli
  "$tool" make "$file" "$work/ours.$kind" >/dev/null 2>&1
  original=$(frame_bytes "$file")
  ours=$(( $(stat -c %s "$work/ours.$kind") - 128 ))
  # GIMP's export of the same frames, loaded as layers from palette PNGs (not through any FLIC reader).
  rm -rf "$work/png" "$work/gimp.fli"
  "$tool" png "$file" "$work/png" >/dev/null 2>&1
  layers=""
  for png in "$work"/png/*.png; do layers+=" \"$png\""; done
  gimp-console-2.10 -i -d -f -b "
    (let* ((files (list$layers))
           (image (car (file-png-load RUN-NONINTERACTIVE (car files) (car files)))))
      (for-each (lambda (f)
                  (let ((layer (car (gimp-file-load-layer RUN-NONINTERACTIVE image f))))
                    (gimp-image-insert-layer image layer 0 0)))
                (cdr files))
      (file-fli-save RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image)) \"$work/gimp.fli\" \"$work/gimp.fli\" 0 -1))" \
    -b '(gimp-quit 0)' >/dev/null 2>&1 || true
  gimp="-" versus="-"
  if [[ -s $work/gimp.fli ]]; then
    gimp=$(( $(stat -c %s "$work/gimp.fli") - 128 ))
    versus=$(ratio "$ours" "$gimp")
    total_gimp=$((total_gimp + gimp))
    ((ours < gimp)) && smaller_than_gimp=$((smaller_than_gimp + 1))
  fi
  checks=$(decoders "$file" "$work/ours.$kind")
  total_original=$((total_original + original)) total_ours=$((total_ours + ours)) files=$((files + 1))
  echo "| $name | $frames | $original | $ours | $(ratio "$ours" "$original") | $gimp | $versus | $checks |"
done
echo "| **total** | | $total_original | $total_ours | $(ratio "$total_ours" "$total_original") | $total_gimp | | | | |"
echo
echo "Smaller than GIMP's export on $smaller_than_gimp of $files files."
echo

# Speed: 100 frames of 640x480, sprites over a dithered background, made with the tool itself.
"$python" - "$work/frames" <<'PY'
import os, sys
from PIL import Image
os.makedirs(sys.argv[1])
palette = [v for i in range(256) for v in (i, (i * 3) % 256, 255 - i)]
for t in range(100):
    im = Image.new('P', (640, 480))
    im.putpalette(palette)
    px = im.load()
    for y in range(480):
        for x in range(640):
            px[x, y] = ((x ^ y) & 3) + 16 * ((y // 40) % 8)
    for s in range(6):
        left, top = (37 * s + 9 * t) % 600, (53 * s + 5 * t) % 440
        for y in range(top, top + 40):
            for x in range(left, left + 40):
                px[x, y] = 200 + s
    im.save(os.path.join(sys.argv[1], 'f%03d.png' % t))
PY
"$tool" make --delay 40 "$work/frames" "$work/big.flc" >/dev/null
timed() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); "$python" -c "print($end - $start)"; }
make_times=() gif_times=()
for _ in 1 2 3 4 5; do
  make_times+=("$(timed "$tool" make "$work/big.flc" "$work/again.flc")")
  gif_times+=("$(timed "$tool" gif "$work/big.flc" "$work/big.gif")")
done
median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
make_s=$(median "${make_times[@]}") gif_s=$(median "${gif_times[@]}")
echo "| 640x480, 100 frames | flictool make (FLIC to FLIC) | flictool gif | make / gif |"
echo "|---|---:|---:|---:|"
echo "| median of 5, run in turn | $(printf '%.3f' "$make_s") s | $(printf '%.3f' "$gif_s") s | $(ratio "$make_s" "$gif_s") |"
