#!/usr/bin/env bash
# Instructions per frame, module against FFmpeg, counted by callgrind: stable where timings
# are not. The module is counted inside FlicReader::open and FlicReader::advance, FFmpeg
# inside avcodec_send_packet (its decoder runs there; demuxing is left out on both sides).
#
#   bash bench/callgrind.sh BUILD_DIR [FILE...]     default: every file in ../shared/flic/real and
#                                                  the animations flic_made_files makes
set -euo pipefail
if (($# < 1)); then
  echo "usage: $0 BUILD_DIR [FILE...]" >&2
  exit 2
fi
driver="$1/bench/flic_instructions"
shift
[[ -x $driver ]] || { echo "callgrind.sh: $driver not built (configure with -DFLIC_BUILD_BENCH=ON)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "callgrind.sh: valgrind is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if (($# == 0)); then
  real="$(cd "$(dirname "$0")/../.." && pwd)/shared/flic/real"
  [[ -d $real ]] || { echo "callgrind.sh: no files given and $real is absent" >&2; exit 1; }
  "$(dirname "$driver")/flic_made_files" "$work/made"
  set -- "$real"/* "$work/made"/*
fi

# Prints "instructions frames" for one decoder on one file, or nothing when it fails.
count() {
  local decoder=$1 file=$2 out="$work/callgrind.out" frames
  local toggles=(--toggle-collect='flicmodule::FlicReader::open(int)' --toggle-collect='flicmodule::FlicReader::advance(int)')
  [[ $decoder == ffmpeg ]] && toggles=(--toggle-collect=avcodec_send_packet)
  rm -f "$out"
  # Bound at load time on both sides, so that lazy symbol lookups are not counted. Callgrind
  # counts each iteration of a rep-prefixed string instruction as an instruction, so glibc's
  # memset and memcpy are kept to their vector loops on both sides: clearing a fresh 64 KB
  # picture would otherwise count as 57,000 instructions.
  if ! frames=$(GLIBC_TUNABLES=$no_rep_strings LD_BIND_NOW=1 valgrind --tool=callgrind "${toggles[@]}" --callgrind-out-file="$out" \
      "$driver" "$decoder" "$file" 2>/dev/null); then
    return 0
  fi
  echo "$(awk '/^summary:/ {print $2}' "$out") $frames"
}

no_rep_strings=glibc.cpu.x86_rep_stosb_threshold=0x7fffffffffffffff:glibc.cpu.x86_rep_movsb_threshold=0x7fffffffffffffff
printf '%-34s %8s %14s %8s %14s %8s\n' file frames module/frame frames ffmpeg/frame ratio
for file in "$@"; do
  read -r mi mf <<<"$(count module "$file")" || true
  read -r fi ff <<<"$(count ffmpeg "$file")" || true
  name=$(basename "$file")
  if [[ -z ${mi:-} ]]; then printf '%-34s module failed\n' "$name"; continue; fi
  mper=$((mi / mf))
  if [[ -z ${fi:-} ]]; then
    printf '%-34s %8d %14d %8s %14s %8s\n' "$name" "$mf" "$mper" - "no frames" -
  else
    fper=$((fi / ff))
    printf '%-34s %8d %14d %8d %14d %8s\n' "$name" "$mf" "$mper" "$ff" "$fper" \
      "$(awk -v m="$mi" -v a="$mf" -v f="$fi" -v b="$ff" 'BEGIN {printf "%.3f", (m / a) / (f / b)}')"
  fi
  unset mi mf fi ff
done
