#!/usr/bin/env bash
# Runs kde_preview_check on every sample file in a private HOME, with the FLIC file type, the
# thumbnail service and the built Qt 5 plug-in found where the installed packages put them.
#   run_preview_check.sh CHECK_PROGRAM QT5_IMAGEFORMATS_DIR SERVICE_FILE MIME_XML [--measure]
set -euo pipefail
check=$1 imageformats=$(realpath "$2") service=$3 mime=$4
shift 4
shared=${FLIC_SHARED_DIR:?FLIC_SHARED_DIR names the sample files}
if [[ ! -d $shared/real ]]; then
  if [[ ${CI:-} == true ]]; then echo "kde: $shared/real is missing" >&2; exit 1; fi
  echo "kde: $shared/real is missing; skipped"; exit 0
fi
for program in kbuildsycoca5 update-mime-database; do
  command -v "$program" >/dev/null || { echo "kde: $program is not installed" >&2; exit 1; }
done
plugins=(/usr/lib/*/qt5/plugins/kf5/thumbcreator/imagethumbnail.so)
[[ -f ${plugins[0]} ]] || { echo "kde: the image thumbnailer is missing (Debian package kio-extras)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
export XDG_DATA_DIRS=$work/system:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
export QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH=$work/qt
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/system/kservices5" "$work/system/mime/packages" "$work/qt"
chmod 700 "$XDG_RUNTIME_DIR"
# The Qt plug-in's imageformats folder, as the package installs it; the thumbnailers stay
# in Qt's own plug-in folder.
ln -s "$imageformats" "$work/qt/imageformats"
[[ ${FLIC_KDE_WITHOUT_SERVICE:-0} == 1 ]] || cp "$service" "$work/system/kservices5/"

cp "$mime" "$work/system/mime/packages/flic-reader.xml"
update-mime-database "$work/system/mime"
kbuildsycoca5 --noincremental >/dev/null 2>&1

files=("$shared"/real/*)
"$check" "$@" "${files[@]}"
