#!/usr/bin/env bash
# The ImageMagick delegate snippet in ImageMagick itself, with the built flictool on the PATH:
# every sample file read by name (and UNTITLED.F with the fli: prefix) gives exactly its frames
# as PNGs, a GIF made from a FLIC file holds those frames with the file's delay, a file that is
# not FLIC fails with nothing written, and no temporary file is left behind.
#   desktop/imagemagick/tests/delegate_test.sh FLICTOOL MODULE SHARED_DIR
set -euo pipefail
flictool=${1:?usage: delegate_test.sh FLICTOOL MODULE SHARED_DIR} module=${2:?} shared=${3:?}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "imagemagick delegate: $*" >&2; exit 1; }
skip() {
  if [[ ${CI:-} == true ]]; then fail "$1"; fi
  echo "imagemagick delegate: $1; skipped"
  exit 0
}
command -v convert >/dev/null || skip "ImageMagick's convert is missing (Debian package imagemagick)"
[[ -f $shared/golden.json ]] || skip "sample files missing at $shared"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/config" "$work/tmp" "$work/out"
ln -s "$flictool" "$work/bin/flictool"
cp "$here/../delegates.xml" "$work/config/"
# ImageMagick reads this configuration folder before the user's and the system's.
export PATH="$work/bin:$PATH" FLIC_READER_MODULE="$module" MAGICK_CONFIGURE_PATH="$work/config" MAGICK_TEMPORARY_PATH="$work/tmp"

# name, then the golden checksums of its frames, one per line.
golden() {
  perl -MJSON::PP -e 'local $/; open my $h, "<", $ARGV[0] or die; my $f = decode_json(<$h>)->{files};
    if (@ARGV == 1) { print "$_\n" for sort keys %$f } else { print "$_\n" for @{$f->{$ARGV[1]}{rgb24_md5}} }' \
    "$shared/golden.json" "$@"
}
# The RGB24 checksum of each picture given, in order.
checksums() { local picture; for picture in "$@"; do convert "$picture" rgb:- | md5sum | cut -d' ' -f1; done; }

for name in $(golden); do
  source=$shared/real/$name
  # The names the snippet catches by themselves; others need the prefix.
  case ${name,,} in *.fli | *.flc | *.cel) input=$source ;; *) input=fli:$source ;; esac
  out=$work/out/${name//./_}
  mkdir "$out"
  convert "$input" "$out/frame-%04d.png" || fail "convert $input frame-%04d.png failed"
  diff <(golden "$name") <(checksums "$out"/frame-*.png) >/dev/null || fail "$name: the PNG frames are not the file's frames"
done
echo "imagemagick delegate: every sample file's frames, exact, as PNGs"

# A GIF: whole frames (coalesced on reading, they are the frames) and the delay in hundredths.
for case in "a.fli 7" "2422.flc 17"; do
  read -r name delay <<<"$case"
  convert "$shared/real/$name" "$work/out/$name.gif"
  convert "$work/out/$name.gif" -coalesce "$work/out/$name-%04d.png"
  diff <(golden "$name") <(checksums "$work/out/$name"-*.png) >/dev/null || fail "$name: the GIF's frames are not the file's frames"
  delays=$(identify -format '%T\n' "$work/out/$name.gif" | sort -u)
  [[ $delays == "$delay" ]] || fail "$name: GIF delays $delays, not $delay"
done
echo "imagemagick delegate: GIFs made from an FLI and an FLC file hold their frames with their delay"

# Not FLIC under a FLIC name: an error, and no output.
head -c 4000 /dev/urandom >"$work/noise.fli"
if convert "$work/noise.fli" "$work/out/noise.gif" 2>"$work/noise.log"; then fail "a file of noise was converted"; fi
[[ ! -e $work/out/noise.gif ]] || fail "a file of noise left an output"
[[ -z $(ls -A "$work/tmp") ]] || fail "temporary files were left: $(ls -A "$work/tmp")"
echo "imagemagick delegate: a file that is not FLIC fails with nothing written or left"
