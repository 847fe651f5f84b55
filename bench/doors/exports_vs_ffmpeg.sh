#!/usr/bin/env bash
# flictool's exports against ffmpeg's command line, the peer a user would pick, and the bytes
# each host reads: for each file, the CPU time (user + system) of `flictool gif` over
# `ffmpeg -i FILE out.gif` and of `flictool y4m` over ffmpeg's yuv4mpegpipe, the two taken in
# turn, medians of 5, with the GIF's size; then the bytes `flictool info` and a full walk
# through flic.open read (strace), over the file's size. Figures only: nothing passes or fails.
#
#   bash bench/doors/exports_vs_ffmpeg.sh BUILD FILE...
# BUILD: a build with flictool, libflic, the module and the Python package (e.g. build/gcc).
set -euo pipefail
build=$(cd "${1:?usage: exports_vs_ffmpeg.sh BUILD FILE...}" && pwd)
shift
for tool in ffmpeg strace /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "exports_vs_ffmpeg.sh: $tool is missing" >&2; exit 1; }
done
tool=$build/flictool/flictool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FLIC_READER_MODULE=$build/libflicreader.so

cpu() {  # the CPU seconds of a command line run 5 times over, its output thrown away
  /usr/bin/time -f '%U %S' -o "$work/time" sh -c "for i in 1 2 3 4 5; do $1 >/dev/null 2>&1; done" || true
  awk '{ print $1 + $2 }' "$work/time"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() {  # median CPU of command A over command B, interleaved; A and B are strings
  local a=() b=()
  for _ in 1 2 3 4 5; do
    a+=("$(cpu "$1")")
    b+=("$(cpu "$2")")
  done
  printf '%s\n' "${a[@]}" | median >"$work/a"
  printf '%s\n' "${b[@]}" | median >"$work/b"
  awk -v a="$(cat "$work/a")" -v b="$(cat "$work/b")" 'BEGIN { printf "%6.3f %6.3f %6.2fx", a, b, (b > 0 ? a / b : 0) }'
}

printf '%-26s %22s %9s %22s\n' file 'gif: ours ffmpeg ratio' 'gif bytes' 'y4m: ours ffmpeg ratio'
for file in "$@"; do
  name=$(basename "$file")
  gif=$(ratio "'$tool' gif '$file' '$work/o.gif' --force" "ffmpeg -y -v error -i '$file' '$work/f.gif'")
  size=$(stat -c %s "$work/o.gif" 2>/dev/null || echo -)
  y4m=$(ratio "'$tool' y4m '$file' '$work/o.y4m' --force" "ffmpeg -y -v error -i '$file' -pix_fmt yuv444p -f yuv4mpegpipe '$work/f.y4m'")
  printf '%-26s %22s %9s %22s\n' "$name" "$gif" "$size" "$y4m"
done
echo "CPU seconds of 5 runs, medians of 5 such taken in turn; ratio: ours over ffmpeg's."

read_bytes() {  # FILE COMMAND...: the bytes the command reads from FILE, as strace counts them
  local want=$1
  shift
  strace -f -qq -e trace=openat,read,pread64 -o "$work/trace" "$@" >/dev/null 2>&1 || true
  awk -v want="$want" '
    /openat\(/ && index($0, "\"" want "\"") { split($0, p, "= "); fds[p[length(p)] + 0] = 1 }
    /^[0-9]+ +(read|pread64)\(/ { fd = $2; sub(/.*\(/, "", fd); sub(/,.*/, "", fd);
      if (fd in fds) { split($0, p, "= "); n = p[length(p)] + 0; if (n > 0) total += n } }
    END { print total + 0 }' "$work/trace"
}
echo
printf '%-26s %10s %12s %12s\n' file bytes 'info reads' 'walk reads'
for file in "$@"; do
  size=$(stat -c %s "$file")
  info=$(read_bytes "$file" "$tool" info "$file")
  walk=$(PYTHONPATH=$build/python read_bytes "$file" /usr/bin/python3 -c 'import sys, flic
with flic.open(sys.argv[1]) as a:
    for f in a: pass' "$file")
  awk -v n="$(basename "$file")" -v s="$size" -v i="$info" -v w="$walk" \
    'BEGIN { printf "%-26s %10d %11.2fx %11.2fx\n", n, s, i / s, w / s }'
done
echo "reads: the bytes read from the file over its size."
