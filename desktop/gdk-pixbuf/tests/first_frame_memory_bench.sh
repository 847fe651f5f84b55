#!/usr/bin/env bash
# Peak memory of the thumbnailer, and of the Qt plug-in reading frame 1 from a pipe, on a file
# of 250 MiB whose frame 1 is 150 bytes: a viewer that wants frame 1 should hold what frame 1
# needs, not the file. Prints the figures.
#   first_frame_memory_bench.sh [QT_VIEWER_BENCH]
# with GDK_PIXBUF_MODULE_FILE, XDG_DATA_HOME and FLIC_READER_MODULE as for the tests, and
# FLIC_PIXBUF_FIXTURES the folder of the loader tests' fixtures.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The test kit's fixture, extended with zeros to the 250 MiB its records claim.
cp "$FLIC_PIXBUF_FIXTURES/small-frame-1-of-a-250-mib-file.flc" "$scratch/big.flc"
truncate -s 250M "$scratch/big.flc"
for tool in "gdk-pixbuf-thumbnailer -s 128"; do
  rm -f "$scratch/out.png"
  /usr/bin/time -f "%M" -o "$scratch/rss" $tool "$scratch/big.flc" "$scratch/out.png"
  [[ -s $scratch/out.png ]] || { echo "$tool wrote no thumbnail" >&2; exit 1; }
  echo "$tool: peak $(( $(cat "$scratch/rss") / 1024 )) MiB resident"
done
if [[ $# -ge 1 ]]; then
  "$1" pipe < <(cat "$scratch/big.flc")
fi
