#!/usr/bin/env bash
# Builds the browser version: the module and the C API in WebAssembly with Debian's
# emscripten, then OUT/package (the npm-style package) and OUT/site (the player page).
# Intermediate files go to build/wasm (FLIC_WASM_BUILD overrides). Usage: web/build.sh OUT
set -euo pipefail
if (($# != 1)); then
  echo "usage: web/build.sh OUT" >&2
  exit 2
fi
web=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$web")
mkdir -p "$1"
out=$(cd "$1" && pwd)
build=${FLIC_WASM_BUILD:-$root/build/wasm}

for tool in emcmake emcc cmake node; do
  command -v "$tool" >/dev/null || { echo "web/build.sh: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
done
fflate=$web/node_modules/fflate/umd/index.js
terser=$web/node_modules/.bin/terser
for file in "$fflate" "$terser"; do
  [[ -e $file ]] || { echo "web/build.sh: $file is missing: run npm ci in web/ (bash scripts/setup.sh does)" >&2; exit 1; }
done
# Debian's emcc runs its helpers with node and finds their modules in Debian's folder only
# when told, which a node from elsewhere is not.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release ${FLIC_WERROR:+-DFLIC_WERROR=ON} >/dev/null
cmake --build "$build" -j "${FLIC_JOBS:-$(nproc)}" --target flic_core flic_writer_core

version=$(sed -n 's/^project(flic_reader VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
rm -rf "$out/package" "$out/site"
mkdir -p "$out/package" "$out/site/vendor"
# The JavaScript is minified: it halves what a page loads before the wasm.
"$terser" "$build/web/flic-core.js" --module --compress --mangle --comments false -o "$build/flic-core.min.js"
"$terser" "$build/web/flic-writer.js" --module --compress --mangle --comments false -o "$build/flic-writer.min.js"
"$terser" "$web/src/flic.js" --module --compress --mangle --comments false -o "$build/flic.min.js"
for target in "$out/package" "$out/site"; do
  cp "$build/flic-core.min.js" "$target/flic-core.js"
  cp "$build/flic.min.js" "$target/flic.js"
  cp "$build/flic-writer.min.js" "$target/flic-writer.js"
  cp "$build/web/flic-core.wasm" "$build/web/flic-writer.wasm" "$root/LICENSE" "$target/"
done
cp "$web/src/flic.d.ts" "$web/package/README.md" "$out/package/"
sed "s/@VERSION@/$version/" "$web/package/package.json.in" >"$out/package/package.json"
cp "$web"/site/* "$out/site/"
cp "$fflate" "$out/site/vendor/fflate.js"
cp "$web/node_modules/fflate/LICENSE" "$out/site/vendor/fflate.LICENSE"

size=$(cat "$out/package/flic.js" "$out/package/flic-core.js" "$out/package/flic-core.wasm" | wc -c)
writer=$(cat "$out/package/flic-writer.js" "$out/package/flic-writer.wasm" | wc -c)
echo "web/build.sh: $out/package and $out/site; the reader's JavaScript and wasm: $size bytes; the writer's, loaded by encodeFlic only: $writer bytes"
