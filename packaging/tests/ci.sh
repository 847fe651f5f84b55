#!/usr/bin/env bash
# The Debian packages as a distribution builds them: dpkg-buildpackage on a copy of the tree
# (with FLIC_WERROR=ON, so that Debian's own flags raise no warning), lintian on every package
# (any error or warning fails), then a host outside the project built against the unpacked
# -dev files, and a C program against the unpacked libflic, each through pkg-config and through
# find_package, run on real files. Nothing is written outside OUT_DIR; the only things installed
# on the machine are the GIMP and the GStreamer plug-ins' packages (with what they need), as
# root, each for the time its check takes (a file opened in GIMP, a file played by GStreamer),
# and they are removed again.
#
# With BUILT_DIR, the packages already built there (by clean_chroot_build.sh, in a clean
# system) are the ones checked, and nothing is built again.
#
#   bash packaging/tests/ci.sh ABS_OUT_DIR [ABS_BUILT_DIR]
set -euo pipefail
out=${1:?usage: packaging/tests/ci.sh ABS_OUT_DIR [ABS_BUILT_DIR]}
built=${2:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
shared="$root/../shared/flic"
jobs=${FLIC_JOBS:-$(nproc)}

# Only what this script makes is removed: OUT_DIR may hold other things.
rm -rf "$out/src" "$out/stage" "$out/consumer-cmake" "$out/consumer-pkg-config" "$out/c-consumer-cmake" \
  "$out/c-consumer-pkg-config" "$out/build.log"
mkdir -p "$out"
if [[ -n $built ]]; then
  debs=("$built"/*.deb)
  [[ -e ${debs[0]} ]] || { echo "packaging/tests/ci.sh: no packages in $built" >&2; exit 1; }
  debs_dir=$built
  # Where clean_chroot_build.sh's system had the tree.
  tree=/build/flic-reader
  printf 'checking: %s\n' "${debs[@]##*/}"
else
  mkdir -p "$out/src"
  # dpkg-buildpackage writes the packages beside the tree it builds: build a copy inside OUT_DIR.
  tree="$out/src/flic-reader"
  mkdir "$tree"
  tar -C "$root" --exclude=./build --exclude=./out --exclude=./.git -cf - . | tar -C "$tree" -xf -

  (cd "$tree" && FLIC_WERROR=ON DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc) >"$out/build.log" 2>&1 ||
    { tail -n 60 "$out/build.log"; echo "packaging/tests/ci.sh: the package build failed (log: $out/build.log)" >&2; exit 1; }
  debs=("$out"/src/*.deb)
  debs_dir=$out/src
  printf 'built: %s\n' "${debs[@]##*/}"
fi

# As root, lintian runs as nobody (where nobody can read the packages): it warns about root.
lintian_as=()
if [[ $(id -u) == 0 ]] && setpriv --reuid=nobody --regid=nogroup --clear-groups test -r "${debs[0]}"; then
  lintian_as=(env HOME=/tmp setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
echo "lintian --fail-on error,warning --display-info:"
"${lintian_as[@]}" lintian --fail-on error,warning --display-info "${debs[@]}" ||
  { echo "packaging/tests/ci.sh: lintian is not clean" >&2; exit 1; }

stage="$out/stage"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$stage"; done
if grep -rlF -e "$tree" -e "$root" "$stage"; then
  echo "packaging/tests/ci.sh: the files above name a build folder" >&2
  exit 1
fi

# The unpacked tool loads the module unpacked with it: it looks by the installed layout,
# relative to its own folder.
"$stage/usr/bin/flictool" info "$stage/usr/share/flictool/examples/bouncing-ball.flc" >/dev/null
bash "$root/python/tests/staged_package_check.sh" "$stage" "$shared"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
module="$stage/usr/lib/$multiarch/flic/libflicreader.so"
consumer="$root/packaging/consumer"
export PKG_CONFIG_PATH="$stage/usr/lib/$multiarch/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$stage"
# The files find their prefix from their own folder: the path goes through it.
[[ $(realpath -m "$(pkg-config --variable=module flic-reader)") == "$module" ]] ||
  { echo "packaging/tests/ci.sh: pkg-config names another module than $module" >&2; exit 1; }
# shellcheck disable=SC2046  # the flags are words
g++ -std=c++17 -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags flic-reader) \
  -DFLIC_MODULE="\"$(pkg-config --variable=module flic-reader)\"" \
  "$consumer/main.cpp" -o "$out/consumer-pkg-config" -ldl
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
cmake -S "$consumer" -B "$out/consumer-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$stage/usr" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
[[ $(cmake -L -N "$out/consumer-cmake" | grep '^FlicReader_DIR') == "FlicReader_DIR:PATH=$stage/usr/lib/$multiarch/cmake/FlicReader" ]] ||
  { echo "packaging/tests/ci.sh: find_package found another FlicReader than the staged one" >&2; exit 1; }
cmake --build "$out/consumer-cmake" >/dev/null

# A C program against the staged libflic, through pkg-config and through find_package. The
# library finds the module unpacked beside it, as it finds the installed one.
libdir="$stage/usr/lib/$multiarch"
c_consumer="$root/packaging/consumer-c"
# shellcheck disable=SC2046  # the flags are words
PKG_CONFIG_PATH="$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$stage" \
  gcc -std=c11 -Wall -Wextra -Wpedantic -Werror "$c_consumer/main.c" -o "$out/c-consumer-pkg-config" \
  $(PKG_CONFIG_PATH="$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$stage" pkg-config --cflags --libs libflic)
cmake -S "$c_consumer" -B "$out/c-consumer-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$stage/usr" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
[[ $(cmake -L -N "$out/c-consumer-cmake" | grep '^LibFlic_DIR') == "LibFlic_DIR:PATH=$libdir/cmake/LibFlic" ]] ||
  { echo "packaging/tests/ci.sh: find_package found another LibFlic than the staged one" >&2; exit 1; }
cmake --build "$out/c-consumer-cmake" >/dev/null

if [[ ! -d $shared/real ]]; then
  if [[ ${CI:-} == true ]]; then echo "packaging/tests/ci.sh: $shared/real is missing" >&2; exit 1; fi
  echo "packaging/tests/ci.sh: $shared/real is missing; the consumer was built but not run"
  exit 0
fi
# The last frame of an FLI and of an FLC file, against the checksums made by another decoder.
for name in a.fli 2422.flc; do
  expected=$(perl -MJSON::PP -e 'local $/; open my $h, "<", $ARGV[0] or die "$ARGV[0]: $!\n";
    my $file = decode_json(<$h>)->{files}{$ARGV[1]} or die "no $ARGV[1] in $ARGV[0]\n";
    print scalar @{$file->{rgb24_md5}}, " ", $file->{rgb24_md5}[-1]' "$shared/golden.json" "$name")
  frame=${expected%% *}
  for host in "$out/consumer-pkg-config" "$out/consumer-cmake/flic-consumer" "$out/c-consumer-pkg-config" \
    "$out/c-consumer-cmake/flic-c-consumer"; do
    actual=$(env -u FLIC_READER_MODULE LD_LIBRARY_PATH="$libdir" "$host" "$shared/real/$name" "$frame" | md5sum)
    [[ ${actual%% *} == "${expected#* }" ]] ||
      { echo "packaging/tests/ci.sh: ${host##*/} decodes frame $frame of $name wrongly" >&2; exit 1; }
  done
done
echo "consumers: the C++ host and the libflic program, each built both ways, decode the real files right"

# The GIMP plug-in installed as a user gets it: install, open a file in batch mode, remove.
bash "$root/desktop/gimp/tests/package_check.sh" "$debs_dir" "$shared/real/2422.flc" 27

# The GStreamer plug-in installed the same way: it outranks the stock FLI decoder and plays a file.
bash "$root/desktop/gstreamer/tests/package_check.sh" "$debs_dir" "$shared/real/2422.flc" 27
