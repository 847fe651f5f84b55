#!/bin/sh
# Makes FLIC files, for this user, get their thumbnails from the FLIC GDK-Pixbuf thumbnailer
# (frame 1) rather than a video thumbnailer (a film strip), and open in an image viewer that
# plays them through the GDK-Pixbuf loader rather than in a video player.
#
#   sh flic-gnome-defaults.sh [--viewer APP.desktop] [--thumbnailer FILE]    set
#   sh flic-gnome-defaults.sh --undo                                         undo
#
# It writes a link in ~/.local/share/thumbnailers and the FLIC entries of ~/.config/mimeapps.list
# (editing the file itself: its comments, its mode and a link to it stay), and keeps a copy of
# what it found, so that --undo puts back the file byte for byte. --undo touches only what the
# setting wrote: a link or a mimeapps.list changed since by someone else is left, or in the
# latter case only its FLIC entries are put back.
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

say() { echo "flic-gnome-defaults: $*"; }
refuse() { echo "flic-gnome-defaults: $*" >&2; exit 1; }

config=${XDG_CONFIG_HOME:-$HOME/.config}
link=${XDG_DATA_HOME:-$HOME/.local/share}/thumbnailers/flic.thumbnailer
state_dir=${XDG_STATE_HOME:-$HOME/.local/state}/flic-reader
state=$state_dir/gnome-defaults          # the entries before, and the link this script made
before=$state_dir/mimeapps.list.before   # the file as it was; absent when there was none
after=$state_dir/mimeapps.list.after     # the file as the setting left it; absent when untouched

# mimeapps.list, or the file its links lead to (written there, so that a link into a dotfiles
# folder stays a link); the chain is bounded as the system bounds it.
mimeapps=$config/mimeapps.list
hops=0
while [ -L "$mimeapps" ] && [ $hops -lt 40 ]; do
  next=$(readlink "$mimeapps")
  case $next in /*) mimeapps=$next ;; *) mimeapps=$(dirname "$mimeapps")/$next ;; esac
  hops=$((hops + 1))
done
[ ! -L "$mimeapps" ] || refuse "$config/mimeapps.list: too many levels of symbolic links"

# The value of KEY in [SECTION] of mimeapps.list ("=value"), nothing when it is not there.
entry() {
  [ -f "$mimeapps" ] || return 0
  awk -v section="[$1]" -v key="$mime" '
    /^\[/ { inside = ($0 == section); next }
    inside && index($0, key "=") == 1 { print "=" substr($0, length(key) + 2); exit }' "$mimeapps"
}

# FILE with KEY in [SECTION] set to VALUE ("=value") or removed (""), every other line, comments
# among them, as it was.
edited() {
  awk -v section="[$1]" -v key="$mime" -v value="$2" '
    /^\[/ { if (inside && !done && value != "") print key value; if (inside) done = 1
            inside = ($0 == section); print; next }
    inside && index($0, key "=") == 1 { if (!done && value != "") print key value; done = 1; next }
    { print }
    END { if (!done && value != "") { if (inside) print key value; else print (NR ? "\n" : "") section "\n" key value } }' "$3"
}

# Replaces mimeapps.list's bytes with those of FILE in one step, keeping its mode (a new one
# gets the umask's); nothing is written when they are the same. Answers 0 when it wrote.
replace_with() {
  if [ -f "$mimeapps" ] && cmp -s "$1" "$mimeapps"; then return 1; fi
  fresh=$mimeapps.flic-new
  cat "$1" >"$fresh"
  if [ -f "$mimeapps" ]; then chmod "$(stat -c %a "$mimeapps")" "$fresh"; fi
  mv -f "$fresh" "$mimeapps"
}

# mimeapps.list with the FLIC entries of the state file put back, into FILE.
entries_back() {
  edited "Default Applications" "$(sed -n 's/^default//p' "$state")" "$mimeapps" >"$1.1"
  edited "Added Associations" "$(sed -n 's/^added//p' "$state")" "$1.1" >"$1"
  rm -f "$1.1"
}

# Whether mimeapps.list is as the last setting left it (or found it, when it wrote nothing).
as_the_setting_left_it() {
  if [ -f "$after" ]; then cmp -s "$after" "$mimeapps"; elif [ -f "$before" ]; then cmp -s "$before" "$mimeapps"; else [ ! -e "$mimeapps" ]; fi
}

if [ "$undo" = 1 ]; then
  [ -f "$state" ] || refuse "nothing to undo ($state is missing)"
  made=$(sed -n 's/^link=//p' "$state")
  if [ -n "$made" ] && [ -L "$link" ] && [ "$(readlink "$link")" = "$made" ]; then
    rm "$link"
  elif [ -n "$made" ] && { [ -e "$link" ] || [ -L "$link" ]; }; then
    say "$link was changed since the setting; it is left alone"
  fi
  if [ -f "$after" ]; then
    if [ ! -e "$mimeapps" ]; then
      say "$mimeapps was removed since the setting; it is left so"
    elif as_the_setting_left_it; then
      if [ -f "$before" ]; then replace_with "$before" || true; else rm "$mimeapps"; fi
    else
      say "$mimeapps was changed since the setting; only its FLIC entries are put back"
      entries_back "$state_dir/mimeapps.list.work"
      replace_with "$state_dir/mimeapps.list.work" || true
      rm -f "$state_dir/mimeapps.list.work"
    fi
  fi
  rm -f "$state" "$before" "$after"
  say "FLIC thumbnails and the FLIC application are as they were"
  exit 0
fi

[ -f "$thumbnailer" ] || refuse "$thumbnailer is missing (package flic-pixbuf-loader)"
thumbnailer=$(cd "$(dirname "$thumbnailer")" && pwd)/$(basename "$thumbnailer")
found=
for folder in "${XDG_DATA_HOME:-$HOME/.local/share}" $(echo "${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" | tr ':' ' '); do
  [ -f "$folder/applications/$viewer" ] && found=1
done
[ -n "$found" ] || refuse "no program $viewer is installed"
[ ! -e "$mimeapps" ] || [ -f "$mimeapps" ] || refuse "$mimeapps is not a regular file; it is left alone"

# The link is ours only when this script made it and it still leads where it was made to; one
# that already leads to the thumbnailer stays the user's.
made=
[ -f "$state" ] && made=$(sed -n 's/^link=//p' "$state")
make_link=1
if [ -L "$link" ]; then
  target=$(readlink "$link")
  if [ -n "$made" ] && [ "$target" = "$made" ]; then
    :
  elif [ "$target" = "$thumbnailer" ]; then
    make_link=0
  else
    refuse "$link is a link of your own; it is left alone"
  fi
elif [ -e "$link" ]; then
  refuse "$link is a file of your own; it is left alone"
fi

# What was there before the first setting is what --undo restores.
if [ ! -f "$state" ]; then
  mkdir -p "$state_dir"
  rm -f "$before" "$after"
  [ ! -f "$mimeapps" ] || cp "$mimeapps" "$before"
  { echo "default$(entry "Default Applications")"; echo "added$(entry "Added Associations")"; } >"$state.new"
  mv "$state.new" "$state"
elif ! as_the_setting_left_it; then
  # Changed by someone else since the last setting: what --undo restores is now that file with
  # the FLIC entries as they were first.
  if [ -f "$mimeapps" ]; then entries_back "$before"; else rm -f "$before"; fi
fi
if [ "$make_link" = 1 ]; then
  # The user's folder comes before the system's, where the video thumbnailers' entries would
  # otherwise win by the order of the folder's files.
  mkdir -p "$(dirname "$link")"
  ln -sfn "$thumbnailer" "$link"
  grep -v '^link=' "$state" >"$state.new" || true
  echo "link=$thumbnailer" >>"$state.new"
  mv "$state.new" "$state"
fi

# The viewer becomes the default and the first of the added associations, as gio mime makes it.
others=$(entry "Added Associations" | sed 's/^=//' | tr ';' '\n' | grep -vx -e "$viewer" -e '' | tr '\n' ';' || true)
mkdir -p "$(dirname "$mimeapps")"
work=$state_dir/mimeapps.list.work
if [ -f "$mimeapps" ]; then cp "$mimeapps" "$work.0"; else : >"$work.0"; fi
edited "Default Applications" "=$viewer" "$work.0" >"$work.1"
edited "Added Associations" "=$viewer;$others" "$work.1" >"$work"
if replace_with "$work"; then cp "$mimeapps" "$after"; fi
rm -f "$work" "$work.0" "$work.1"
say "FLIC thumbnails come from $thumbnailer and FLIC files open in $viewer"
say "thumbnails made before stay until a file changes; --undo puts it all back"
