#!/usr/bin/env bash
# The GIMP plug-in's package on this machine: installs it (with the packages it needs from
# DEB_DIR), opens one sample file in GIMP's batch mode through the installed plug-in in a
# private profile, removes what it installed and checks that nothing of it is left. Run as root.
#   desktop/gimp/tests/package_check.sh DEB_DIR SAMPLE.flc EXPECTED_LAYERS
set -euo pipefail
debs=${1:?usage: package_check.sh DEB_DIR SAMPLE EXPECTED_LAYERS} sample=${2:?} layers=${3:?}
plugin=/usr/lib/gimp/2.0/plug-ins/file-flic/file-flic

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../packaging/tests/package_install.sh"
command -v gimp-console-2.10 >/dev/null || package_skip "gimp package" "gimp-console-2.10 is missing (Debian package gimp)"
package_install "gimp package" "$debs" gimp-plugin-flic flic-reader-module libflic1
work=$package_work
[[ -x $plugin ]] || { echo "gimp package: $plugin is not installed" >&2; exit 1; }

mkdir -p "$work/home"
script="(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$sample\" \"$sample\")))
               (layers (gimp-image-get-layers image)))
          (gimp-message (string-append \"flic-layers \" (number->string (car layers)) \": \"
                                       (car (gimp-item-get-name (vector-ref (cadr layers) 0))))))"
output=$(env -u DISPLAY -u FLIC_READER_MODULE HOME="$work/home" GIMP2_DIRECTORY="$work/profile" \
  gimp-console-2.10 -i -d -f -b "$script" -b '(gimp-quit 0)' 2>&1) || true
if ! grep -q "flic-layers $layers: Frame $layers (" <<<"$output"; then
  printf '%s\n' "$output" | tail -n 20
  echo "gimp package: the installed plug-in did not open $sample as $layers layers" >&2
  exit 1
fi
echo "gimp package: installed, opened ${sample##*/} as $layers layers in batch mode"

package_remove
[[ ! -e $plugin && ! -e ${plugin%/*} ]] || { echo "gimp package: ${plugin%/*} is left after removal" >&2; exit 1; }
echo "gimp package: removed cleanly"
