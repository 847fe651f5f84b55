#!/usr/bin/env bash
# The Python package's tests with Debian's python3 and pytest: against the GCC build, then
# once against the sanitizer build (libflic and the module under AddressSanitizer and
# UndefinedBehaviorSanitizer, their runtime preloaded into the unsanitized interpreter), and
# the package and libflic installed by cmake --install into a scratch prefix, imported and read
# from there; last, the README's folder-to-GIF lines on sample files, the GIFs shown by
# headless Chromium and the screenshots compared with the frames.
#
#   bash python/tests/ci.sh ABS_GCC_BUILD ABS_ASAN_BUILD
set -euo pipefail
gcc_build=${1:?usage: python/tests/ci.sh ABS_GCC_BUILD ABS_ASAN_BUILD}
asan_build=${2:?usage: python/tests/ci.sh ABS_GCC_BUILD ABS_ASAN_BUILD}
root=$(cd "$(dirname "$0")/../.." && pwd)
python=/usr/bin/python3
fail() { echo "python/tests/ci.sh: $*" >&2; exit 1; }

"$python" -c 'import pytest, PIL' 2>/dev/null || fail "Debian's python3-pytest and python3-pil are needed"
for build in "$gcc_build" "$asan_build"; do
  [[ -f $build/python/flic/__init__.py && -e $build/python/libflic.so && -d $build/python/fixtures ]] ||
    fail "$build/python has no built package, libflic or fixtures (is the build configured with FLIC_BUILD_PYTHON?)"
done

# Run from a folder of its own, so that the source tree's package never shadows the built one.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run_tests() {
  local build=$1
  shift
  (cd "$scratch" && env -u FLIC_LIBRARY "$@" PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$build/python" FLIC_READER_MODULE="$build/libflicreader.so" \
    FLIC_SHARED_DIR="${FLIC_SHARED_DIR:-$root/../shared/flic}" \
    "$python" -m pytest -q -p no:cacheprovider "$root/python/tests")
}

echo "-- mypy --strict on the package"
"$python" -m mypy --version >/dev/null 2>&1 || fail "Debian's mypy is needed (bash scripts/setup.sh installs it)"
(cd "$root/python" && "$python" -m mypy --strict --cache-dir "$scratch/mypy-cache" --config-file pyproject.toml)

echo "-- against $gcc_build"
run_tests "$gcc_build"

echo "-- against $asan_build, under the sanitizers"
runtime=$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)
[[ -f $runtime ]] || fail "the AddressSanitizer runtime is missing ($runtime)"
nm -D "$asan_build/python/libflic.so" | grep __asan_init >/dev/null ||
  fail "$asan_build/python/libflic.so is not built with AddressSanitizer"
# Leaks are not checked: the interpreter keeps what it allocated until it exits.
run_tests "$asan_build" LD_PRELOAD="$runtime" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "-- installed by cmake --install"
prefix="$scratch/prefix"
for component in python3-flic libflic; do cmake --install "$gcc_build" --prefix "$prefix" --component $component >/dev/null; done
packages="$prefix/lib/python3/dist-packages"
module="$gcc_build/libflicreader.so"
[[ -f $packages/flic/__init__.py && -f $packages/flic/pillow.py && -f $packages/flic/py.typed ]] ||
  fail "cmake --install put no package in $packages"
(cd "$scratch" && env -u FLIC_LIBRARY PYTHONPATH="$packages" FLIC_READER_MODULE="$module" "$python" - "$prefix" \
  "$gcc_build/python/fixtures/fli-speed-3.fli" <<'EOF'
import sys
import flic
prefix, sample = sys.argv[1:]
# The installed package takes the library installed beside it, not the build's.
assert flic.__file__.startswith(prefix), flic.__file__
with flic.open(sample) as animation:
    assert len(animation[animation.whole_frames - 1].indices) == animation.width * animation.height
    assert flic._library._name.startswith(prefix), flic._library._name
print("installed package:", flic.__file__, "with", flic._library._name)
EOF
)

echo "-- a wheel built from pyproject.toml"
mkdir "$scratch/wheel"
cp -r "$root/python/pyproject.toml" "$root/python/flic" "$scratch/wheel/"
rm -rf "$scratch/wheel/flic/__pycache__"
wheel=$(cd "$scratch/wheel" && "$python" -c 'from setuptools import build_meta; print(build_meta.build_wheel("dist"))' 2>"$scratch/wheel.log" | tail -n 1) ||
  { cat "$scratch/wheel.log" >&2; fail "setuptools cannot build a wheel from python/pyproject.toml"; }
(cd "$scratch/wheel" && "$python" -m zipfile -e "dist/$wheel" unpacked)
(cd "$scratch" && env PYTHONPATH="$scratch/wheel/unpacked" FLIC_LIBRARY="$gcc_build/python/libflic.so" \
  FLIC_READER_MODULE="$module" "$python" - "$scratch/wheel/unpacked" "$wheel" "$gcc_build/python/fixtures/fli-speed-3.fli" <<'EOF'
import sys
import flic, flic.pillow
unpacked, wheel, sample = sys.argv[1:]
assert flic.__file__.startswith(unpacked), flic.__file__
assert wheel == f"flic-{flic.__version__}-py3-none-any.whl", wheel
with flic.open(sample) as animation:
    assert len(animation) == 7
print("wheel:", wheel)
EOF
)

echo "-- the README's GIFs in a browser"
shared="${FLIC_SHARED_DIR:-$root/../shared/flic}"
if [[ ! -d $shared/real ]]; then
  [[ ${CI:-} == true ]] && fail "$shared/real is missing"
  echo "python/tests/ci.sh: $shared/real is missing; no screenshots taken"
  exit 0
fi
command -v chromium >/dev/null || fail "chromium is needed for the screenshots"
(cd "$scratch" && env -u FLIC_LIBRARY PYTHONPATH="$gcc_build/python" FLIC_READER_MODULE="$gcc_build/libflicreader.so" \
  "$python" -P "$root/python/tests/screenshot_check.py" "$shared" "$gcc_build/python/screenshots")
