#!/usr/bin/env bash
# Peak memory of the thumbnailer, and of the Qt plug-in reading frame 1 from a pipe, on a file
# of 250 MiB whose frame 1 is 150 bytes: a viewer that wants frame 1 should hold what frame 1
# needs, not the file. Prints the figures.
#   first_frame_memory_bench.sh [QT_VIEWER_BENCH]
# with GDK_PIXBUF_MODULE_FILE, XDG_DATA_HOME and FLIC_READER_MODULE as for the tests.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
/usr/bin/python3 - "$scratch/big.flc" <<'PY'
import struct, sys
width, height, total = 64, 40, 250 << 20
frame1_chunks = struct.pack("<IH", 6, 13) + struct.pack("<IH", 128, 0x7777) + bytes(122)  # BLACK, then 128 bytes skipped
frame1 = struct.pack("<IHH8x", 16 + len(frame1_chunks), 0xF1FA, 2) + frame1_chunks
filler = total - 128 - len(frame1) - 16 - 6
frame2 = struct.pack("<IHH8x", 16 + 6 + filler, 0xF1FA, 1) + struct.pack("<IH", 6 + filler, 0x7777)
header = bytearray(128)
struct.pack_into("<IHHHHHHI", header, 0, total, 0xAF12, 2, width, height, 8, 0, 40)
struct.pack_into("<I", header, 80, 128)
with open(sys.argv[1], "wb") as out:
    out.write(header + frame1 + frame2)
    out.truncate(total)
print(f"frame 1: {len(frame1)} bytes; file: {total >> 20} MiB")
PY
for tool in "gdk-pixbuf-thumbnailer -s 128"; do
  rm -f "$scratch/out.png"
  /usr/bin/time -f "%M" -o "$scratch/rss" $tool "$scratch/big.flc" "$scratch/out.png"
  [[ -s $scratch/out.png ]] || { echo "$tool wrote no thumbnail" >&2; exit 1; }
  echo "$tool: peak $(( $(cat "$scratch/rss") / 1024 )) MiB resident"
done
if [[ $# -ge 1 ]]; then
  "$1" pipe < <(cat "$scratch/big.flc")
fi
