#!/usr/bin/env bash
# Installs the Debian packages the build needs (when run as root), or says which are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev nlohmann-json3-dev libcli11-dev libgif-dev libpng-dev libwebp-dev libpixman-1-dev
  binutils pkg-config libjansson-dev
  debhelper dpkg-dev help2man lintian
)
# The desktop plug-ins and their tests: the GDK-Pixbuf loader (Python GObject, the thumbnailer,
# Eye of GNOME under Xvfb) and the Qt 5 and Qt 6 image plug-ins. FLIC_WITH_DESKTOP=0 leaves
# them out.
if [[ "${FLIC_WITH_DESKTOP:-1}" != 0 ]]; then
  PACKAGES+=(libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin shared-mime-info python3-gi gir1.2-gdkpixbuf-2.0
             xvfb eog imagemagick dbus-daemon qt6-base-dev qtbase5-dev)
fi
# The peer decoder and the instruction counter, for bench/ only.
if [[ "${FLIC_WITH_PEER:-0}" == 1 ]]; then PACKAGES+=(libavformat-dev libavcodec-dev libavutil-dev valgrind); fi

# Gwenview, a real Qt 5 program, plays a FLIC file through the Qt plug-in: in CI, or on request.
if [[ "${CI:-}" == true || "${FLIC_WITH_GWENVIEW:-0}" == 1 ]]; then PACKAGES+=(gwenview xvfb imagemagick python3); fi

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then exit 0; fi

if [[ $(id -u) == 0 ]]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "setup: missing Debian packages: ${missing[*]}" >&2
  echo "setup: install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
