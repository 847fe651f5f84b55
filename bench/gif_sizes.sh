#!/usr/bin/env bash
# Sizes of flictool's GIFs beside FFmpeg's (palettegen + paletteuse) and beside what
# `gifsicle -O3` makes of ours, for each sample file; prints a Markdown table.
#   bash bench/gif_sizes.sh [BUILD_DIR] [FILE...]
# Needs ffmpeg and gifsicle (not part of setup: only this script uses them).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/gcc}
shift || true
files=("$@")
if ((${#files[@]} == 0)); then files=(../shared/flic/real/* "$build/examples/bouncing-ball.flc"); fi
for tool in ffmpeg gifsicle; do
  command -v "$tool" >/dev/null || { echo "gif_sizes: $tool is needed (apt-get install $tool)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size() { stat -c %s "$1"; }
ratio() { printf '%.2f' "$(bc -l <<<"$1 / $2")"; }
echo "| file | ours | ffmpeg | gifsicle -O3 of ours | ours / ffmpeg | ours / gifsicle |"
echo "|---|---:|---:|---:|---:|---:|"
total_ours=0 total_gifsicle=0 compared_ours=0 total_ffmpeg=0 compared=0 larger=0
for file in "${files[@]}"; do
  name=$(basename "$file")
  # Timing warnings would break the table; a failure still shows.
  if ! "$build/flictool/flictool" gif "$file" "$work/ours.gif" >/dev/null 2>"$work/errors"; then
    cat "$work/errors" >&2
    exit 1
  fi
  gifsicle -O3 "$work/ours.gif" -o "$work/gifsicle.gif"
  ours=$(size "$work/ours.gif") optimised=$(size "$work/gifsicle.gif")
  total_ours=$((total_ours + ours)) total_gifsicle=$((total_gifsicle + optimised))
  rm -f "$work/ffmpeg.gif"
  if ffmpeg -v quiet -y -i "$file" -filter_complex '[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse' \
       "$work/ffmpeg.gif" && [[ -s "$work/ffmpeg.gif" ]]; then
    theirs=$(size "$work/ffmpeg.gif")
    total_ffmpeg=$((total_ffmpeg + theirs)) compared_ours=$((compared_ours + ours)) compared=$((compared + 1))
    ((ours > theirs)) && larger=$((larger + 1))
    echo "| $name | $ours | $theirs | $optimised | $(ratio "$ours" "$theirs") | $(ratio "$ours" "$optimised") |"
  else
    echo "| $name | $ours | (fails) | $optimised | | $(ratio "$ours" "$optimised") |"
  fi
done
echo "| **total** | $total_ours | $total_ffmpeg | $total_gifsicle | $(ratio "$compared_ours" "$total_ffmpeg") | $(ratio "$total_ours" "$total_gifsicle") |"
echo
echo "ours / ffmpeg over the $compared files ffmpeg converts; ours larger than ffmpeg's on $larger of them"
