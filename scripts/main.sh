#!/usr/bin/env bash
# Sets up and builds everything, then shows what the module makes of an animation:
# the bundled example, or the FLIC file given as the first argument. The pictures go to ./out/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FLIC_BUILD_DIR:-build/gcc}
out=${FLIC_OUT_DIR:-out}
bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build "$build" -j "$(nproc)"

tool="$build/flictool/flictool"
if (($# > 0)); then
  input=$1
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
