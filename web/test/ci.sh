#!/usr/bin/env bash
# CI stage for the browser build: builds the site and the package into OUT (the artifacts),
# checks that a page loads at most 150 KB of JavaScript and wasm for the reader, runs the
# tests under Node and in headless Chromium, and one short pass of the benchmark against
# the native Release build.
#
#   web/test/ci.sh OUT NATIVE_BUILD
set -euo pipefail
web=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: web/test/ci.sh OUT NATIVE_BUILD}
native=${2:?usage: web/test/ci.sh OUT NATIVE_BUILD}

for tool in emcc node chromium; do
  command -v "$tool" >/dev/null || { echo "web/test/ci.sh: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
done
[[ -d $web/node_modules/puppeteer-core ]] || { echo "web/test/ci.sh: no npm packages in web/ (bash scripts/setup.sh installs them)" >&2; exit 1; }

FLIC_WERROR=ON bash "$web/build.sh" "$out"

budget=150000
size=$(cat "$out/package/flic.js" "$out/package/flic-core.js" "$out/package/flic-core.wasm" | wc -c)
if ((size > budget)); then
  echo "web/test/ci.sh: the reader's JavaScript and wasm are $size bytes, over the budget of $budget" >&2
  exit 1
fi

FLIC_WEB_OUT=$out node --test "$web"/test/*.test.mjs

bash "$web/bench/run.sh" --quick "$native" "$out"
