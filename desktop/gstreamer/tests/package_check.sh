#!/usr/bin/env bash
# The GStreamer plug-in's package on this machine: installs it (with the packages it needs from
# DEB_DIR), checks in a fresh registry that its element outranks the stock FLI decoder and that
# decodebin plays every frame of one sample file with it, removes what it installed and checks
# that nothing of it is left. Run as root.
#   desktop/gstreamer/tests/package_check.sh DEB_DIR SAMPLE EXPECTED_FRAMES
set -euo pipefail
debs=${1:?usage: package_check.sh DEB_DIR SAMPLE EXPECTED_FRAMES} sample=${2:?} frames=${3:?}
plugin=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/gstreamer-1.0/libgstflic.so

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../packaging/tests/package_install.sh"
command -v gst-inspect-1.0 >/dev/null || package_skip "gstreamer package" "gst-inspect-1.0 is missing (Debian package gstreamer1.0-tools)"
gst-inspect-1.0 flxdec >/dev/null 2>&1 ||
  package_skip "gstreamer package" "the stock FLI decoder is missing (Debian package gstreamer1.0-plugins-good)"
package_install "gstreamer package" "$debs" gstreamer1.0-flic libflic1 flic-reader-module
work=$package_work
[[ -f $plugin ]] || { echo "gstreamer package: $plugin is not installed" >&2; exit 1; }

# As a user meets it: the system's plug-ins only, a registry made afresh.
gst() { env -u GST_PLUGIN_PATH -u GST_PLUGIN_SYSTEM_PATH -u FLIC_READER_MODULE HOME="$work" GST_REGISTRY="$work/registry.bin" "$@"; }
rank() { gst gst-inspect-1.0 "$1" | awk '$1 == "Rank" { print $NF }' | tr -d '()'; }
ours=$(rank flicdemux) stock=$(rank flxdec)
((ours > stock)) || { echo "gstreamer package: flicdemux ranks ${ours:-nothing}, flxdec $stock" >&2; exit 1; }
output=$(gst GST_DEBUG=GST_ELEMENT_FACTORY:4 GST_DEBUG_NO_COLOR=1 gst-launch-1.0 -v filesrc location="$sample" ! decodebin ! fakesink silent=false 2>&1) ||
  { printf '%s\n' "$output" | tail -n 20; echo "gstreamer package: decodebin did not play $sample" >&2; exit 1; }
grep -q 'creating element "flicdemux"' <<<"$output" || { echo "gstreamer package: decodebin did not take flicdemux" >&2; exit 1; }
played=$(grep -c "last-message = chain" <<<"$output" || true)
((played == frames)) || { echo "gstreamer package: $played frames of ${sample##*/} played, not $frames" >&2; exit 1; }
echo "gstreamer package: installed, flicdemux ranks $ours over flxdec's $stock, decodebin played ${sample##*/}'s $frames frames"

package_remove
[[ ! -e $plugin ]] || { echo "gstreamer package: $plugin is left after removal" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if gst gst-inspect-1.0 flicdemux >/dev/null 2>&1; then echo "gstreamer package: flicdemux is still found after removal" >&2; exit 1; fi
echo "gstreamer package: removed cleanly"
