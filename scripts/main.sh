#!/usr/bin/env bash
# Sets up, builds the module, the tool and the example, then shows what the module makes of an animation:
# the bundled example, or the FLIC file given as the first argument (taken from the caller's
# folder). The pictures go to out/ in the project, or to $FLIC_OUT_DIR.
set -euo pipefail
# Paths given by the caller are taken from the caller's folder, before the script moves.
caller=$PWD
absolute() { case $1 in /*) printf '%s' "$1" ;; *) printf '%s/%s' "$caller" "$1" ;; esac; }
input=
if (($# > 0)); then input=$(absolute "$1"); fi
out=out
if [[ -n ${FLIC_OUT_DIR:-} ]]; then out=$(absolute "$FLIC_OUT_DIR"); fi

cd "$(dirname "$0")/.."
build=${FLIC_BUILD_DIR:-build/gcc}
# Only the packages the module, the tool and the example need, unless other groups are asked for.
bash scripts/setup.sh --main
# A new build folder leaves out what those packages would be needed for; one that exists (say,
# from scripts/test.sh) keeps its own settings.
light=()
if [[ ! -f $build/CMakeCache.txt ]]; then
  light=(-DFLIC_BUILD_TESTS=OFF -DFLIC_BUILD_GDK_PIXBUF=OFF -DFLIC_BUILD_QT_PLUGINS=OFF -DFLIC_BUILD_GIMP=OFF -DFLIC_BUILD_GSTREAMER=OFF -DFLIC_BUILD_PYTHON=OFF)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ "${light[@]}" >/dev/null
# Only what the pictures need: the module, the tool and the example animation.
cmake --build "$build" -j "$(nproc)" --target flicreader flictool example_animation

tool="$build/flictool/flictool"
if [[ -n $input ]]; then
  name=$(basename -- "$input")
  name=${name%.*}
else
  input="$build/examples/bouncing-ball.flc"
  name=bouncing-ball
fi
mkdir -p -- "$out"

printf '\n'
"$tool" info -- "$input"
pictures=("$out/$name.gif" "$out/$name-sheet.png")
"$tool" gif -- "$input" "${pictures[0]}"
"$tool" sheet -- "$input" "${pictures[1]}"
if "$tool" info --json -- "$input" | grep -q '"stamp":{'; then
  pictures+=("$out/$name-stamp.png")
  "$tool" stamp -- "$input" "${pictures[2]}"
else
  echo "(no postage stamp in $input)"
fi
printf '\nThe pictures are in %s/:\n' "$(cd "$out" && pwd)"
for picture in "${pictures[@]}"; do printf '  %s\n' "$(basename -- "$picture")"; done
