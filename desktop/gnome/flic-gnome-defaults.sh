#!/bin/sh
# Makes FLIC files, for this user, get their thumbnails from the FLIC GDK-Pixbuf thumbnailer
# (frame 1) rather than a video thumbnailer (a film strip), and open in an image viewer that
# plays them through the GDK-Pixbuf loader rather than in a video player.
#
#   sh flic-gnome-defaults.sh [--viewer APP.desktop] [--thumbnailer FILE]    set
#   sh flic-gnome-defaults.sh --undo                                         undo
#
# It writes a link in ~/.local/share/thumbnailers and the FLIC entries of ~/.config/mimeapps.list,
# and keeps what those entries were before, so that --undo puts them back as they were.
set -eu

mime=video/x-flic
viewer=org.gnome.eog.desktop
thumbnailer=/usr/share/thumbnailers/flic.thumbnailer
undo=0
while [ $# -gt 0 ]; do
  case $1 in
    --viewer) viewer=${2:?--viewer needs a desktop file name}; shift 2 ;;
    --thumbnailer) thumbnailer=${2:?--thumbnailer needs a file}; shift 2 ;;
    --undo) undo=1; shift ;;
    *) echo "usage: flic-gnome-defaults.sh [--viewer APP.desktop] [--thumbnailer FILE] | --undo" >&2; exit 2 ;;
  esac
done

config=${XDG_CONFIG_HOME:-$HOME/.config}
mimeapps=$config/mimeapps.list
link=${XDG_DATA_HOME:-$HOME/.local/share}/thumbnailers/flic.thumbnailer
state=${XDG_STATE_HOME:-$HOME/.local/state}/flic-reader/gnome-defaults

# The value of KEY in [SECTION] of mimeapps.list, and whether it is there at all.
entry() {
  [ -f "$mimeapps" ] || return 0
  awk -v section="[$1]" -v key="$mime" '
    /^\[/ { inside = ($0 == section); next }
    inside && index($0, key "=") == 1 { print "=" substr($0, length(key) + 2); exit }' "$mimeapps"
}

# Sets KEY in [SECTION] to VALUE ("=value"), or removes it (""), leaving every other line alone.
put() {
  mkdir -p "$config"
  [ -f "$mimeapps" ] || : >"$mimeapps"
  awk -v section="[$1]" -v key="$mime" -v value="$2" '
    /^\[/ { if (inside && !done && value != "") print key value; if (inside) done = 1
            inside = ($0 == section); print; next }
    inside && index($0, key "=") == 1 { if (!done && value != "") print key value; done = 1; next }
    { print }
    END { if (!done && value != "") { if (inside) print key value; else print "\n" section "\n" key value } }' \
    "$mimeapps" >"$mimeapps.flic-new"
  mv "$mimeapps.flic-new" "$mimeapps"
}

if [ "$undo" = 1 ]; then
  if [ ! -f "$state" ]; then
    echo "flic-gnome-defaults: nothing to undo ($state is missing)" >&2
    exit 1
  fi
  if [ -L "$link" ]; then rm "$link"; fi
  put "Default Applications" "$(sed -n 's/^default//p' "$state")"
  put "Added Associations" "$(sed -n 's/^added//p' "$state")"
  rm "$state"
  echo "flic-gnome-defaults: FLIC thumbnails and the FLIC application are as they were"
  exit 0
fi

[ -f "$thumbnailer" ] || { echo "flic-gnome-defaults: $thumbnailer is missing (package flic-pixbuf-loader)" >&2; exit 1; }
thumbnailer=$(cd "$(dirname "$thumbnailer")" && pwd)/$(basename "$thumbnailer")
found=
for folder in "${XDG_DATA_HOME:-$HOME/.local/share}" $(echo "${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" | tr ':' ' '); do
  [ -f "$folder/applications/$viewer" ] && found=1
done
[ -n "$found" ] || { echo "flic-gnome-defaults: no program $viewer is installed" >&2; exit 1; }
if [ -e "$link" ] && [ ! -L "$link" ]; then
  echo "flic-gnome-defaults: $link is a file of your own; it is left alone" >&2
  exit 1
fi
# What the entries were before the first setting is what --undo restores.
if [ ! -f "$state" ]; then
  mkdir -p "$(dirname "$state")"
  { echo "default$(entry "Default Applications")"; echo "added$(entry "Added Associations")"; } >"$state"
fi
# The user's folder comes before the system's, where the video thumbnailers' entries would
# otherwise win by the order of the folder's files.
mkdir -p "$(dirname "$link")"
ln -sfn "$thumbnailer" "$link"
gio mime "$mime" "$viewer" >/dev/null
echo "flic-gnome-defaults: FLIC thumbnails come from $thumbnailer and FLIC files open in $viewer"
echo "flic-gnome-defaults: thumbnails made before stay until a file changes; --undo puts it all back"
