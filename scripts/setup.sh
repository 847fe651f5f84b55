#!/usr/bin/env bash
# Installs the Debian packages the build needs (when run as root), or says which are missing.
# The module, flictool and the example always; each other group unless its FLIC_WITH_* variable
# is 0, or, with --main (scripts/main.sh), only when it is 1. The README lists the groups.
#
#   bash scripts/setup.sh [--main]           # install what is missing
#   bash scripts/setup.sh [--main] --list    # print the chosen packages, one a line; install nothing
set -euo pipefail

main=0 list=0
for argument in "$@"; do
  case $argument in
    --main) main=1 ;;
    --list) list=1 ;;
    *) echo "usage: scripts/setup.sh [--main] [--list]" >&2; exit 2 ;;
  esac
done
# A group is in when its variable says so, else when this is not the main command's set-up.
with() { [[ "${!1:-$((1 - main))}" != 0 ]]; }

# The module, flictool (nettle: the hashes of its info report) and the bundled example.
PACKAGES=(build-essential cmake ninja-build pkg-config libcli11-dev libgif-dev libpng-dev libwebp-dev nlohmann-json3-dev nettle-dev)

# The tests, the sanitizer and fuzz builds and the benchmarks: Clang, GoogleTest, Google
# Benchmark, OpenSSL (the sample files' MD5), jansson (libflic's JSON tests), nm, ffmpeg.
if with FLIC_WITH_TESTS; then
  PACKAGES+=(clang libclang-rt-14-dev clang-format-14 googletest libgtest-dev libgmock-dev libbenchmark-dev
             libssl-dev libjansson-dev binutils ffmpeg)
fi
# The Python package's tests and type check (Pillow, pytest, mypy, and NumPy, which the package
# never requires, and Chromium to show the GIFs made with it).
if with FLIC_WITH_PYTHON; then PACKAGES+=(python3 python3-pil python3-pytest python3-numpy mypy chromium); fi
# The Debian packages and their build in a clean Debian 12 system.
if with FLIC_WITH_PACKAGES; then PACKAGES+=(debhelper dpkg-dev dh-python lintian debootstrap); fi

# The desktop plug-ins and their tests: the GDK-Pixbuf loader (Python GObject, the thumbnailer,
# Eye of GNOME under Xvfb), the Qt 5 and Qt 6 image plug-ins, the GIMP plug-in and its batch-mode
# test, KDE's and GNOME's thumbnails through KIO's preview job (the image and the video
# thumbnailers, so that the test sees ours win) and GNOME's thumbnail factory with the video
# thumbnailers it would otherwise pick and the tracer that shows which one it starts.
if with FLIC_WITH_DESKTOP; then
  PACKAGES+=(libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin shared-mime-info python3-gi gir1.2-gdkpixbuf-2.0
             xvfb eog imagemagick dbus-daemon qt6-base-dev qtbase5-dev)
  # The viewers' memory figure measures peak memory with time(1).
  PACKAGES+=(time)
  PACKAGES+=(gimp libgimp2.0-dev x11-utils libkf5kio-dev kio-extras ffmpegthumbs)
  PACKAGES+=(gir1.2-gnomedesktop-3.0 bubblewrap ffmpegthumbnailer totem libglib2.0-bin strace)
  # The GStreamer plug-in, its tests in the real tools (gst-launch-1.0, gst-discoverer-1.0, the
  # GObject bindings, GNOME Videos' thumbnailer) and the stock FLI decoder it is compared with.
  PACKAGES+=(libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools gstreamer1.0-plugins-base
             gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-good gir1.2-gstreamer-1.0 gir1.2-gst-plugins-base-1.0)
fi
# The peer decoder and the instruction counter, for bench/ only.
if [[ "${FLIC_WITH_PEER:-0}" == 1 ]]; then PACKAGES+=(libavformat-dev libavcodec-dev libavutil-dev valgrind); fi

# Gwenview, a real Qt 5 program, plays a FLIC file through the Qt plug-in: in CI's test run, or
# on request (never in the main command's light set-up, even under CI).
if [[ "${FLIC_WITH_GWENVIEW:-0}" == 1 ]] || [[ ${CI:-} == true && $main == 0 ]]; then PACKAGES+=(gwenview xvfb imagemagick python3); fi

# The browser build and its tests: Debian's emscripten, chromium and node (a node from
# elsewhere brings its own npm, which Debian's npm would conflict with).
if with FLIC_WITH_WEB; then
  PACKAGES+=(emscripten chromium)
  command -v node >/dev/null || PACKAGES+=(nodejs)
  command -v npm >/dev/null || PACKAGES+=(npm)
fi

if ((list)); then
  printf '%s\n' "${PACKAGES[@]}" | sort -u
  exit 0
fi

# The browser build's npm packages, as web/package-lock.json pins them; again only when the
# lock file has changed since the last install.
web_packages() {
  with FLIC_WITH_WEB || return 0
  local web
  web=$(cd "$(dirname "$0")/../web" && pwd)
  cmp -s "$web/package-lock.json" "$web/node_modules/.installed-lock.json" && return 0
  echo "setup: installing the npm packages of web/" >&2
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$web/package-lock.json" "$web/node_modules/.installed-lock.json"
}

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then web_packages; exit 0; fi

if [[ $(id -u) == 0 ]]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends "${missing[@]}" >/dev/null
  web_packages
else
  echo "setup: missing Debian packages: ${missing[*]}" >&2
  echo "setup: install them as root (or with sudo): apt-get install ${missing[*]}" >&2
  echo "setup: then run this command again" >&2
  exit 1
fi
