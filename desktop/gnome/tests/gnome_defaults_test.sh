#!/usr/bin/env bash
# The per-user GNOME setting in a private HOME, as a GNOME session sets XDG_DATA_DIRS: before
# it a video thumbnailer makes FLIC thumbnails, after it ours does and FLIC files open in the
# image viewer, --undo leaves mimeapps.list as it was, and nothing of the user's is overwritten.
#   gnome_defaults_test.sh SETTING_SCRIPT THUMBNAILER_FILE
set -euo pipefail
setting=$1 thumbnailer=$2
here=$(cd "$(dirname "$0")" && pwd)
sample=${FLIC_SHARED_DIR:?}/real/2422.flc
fail() { echo "gnome: $*" >&2; exit 1; }
if [[ ! -f $sample ]]; then
  [[ ${CI:-} == true ]] && fail "$sample is missing"
  echo "gnome: $sample is missing; skipped"; exit 0
fi
for program in strace gio ffmpegthumbnailer totem-video-thumbnailer; do
  command -v "$program" >/dev/null || fail "$program is not installed (scripts/setup.sh installs it)"
done
/usr/bin/python3 -c 'import gi; gi.require_version("GnomeDesktop", "3.0")' 2>/dev/null ||
  fail "GNOME's thumbnail factory is missing (Debian package gir1.2-gnomedesktop-3.0)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_STATE_HOME=$work/home/.local/state XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_DIRS=/usr/share/gnome:/usr/local/share/:/usr/share/
mkdir -p "$XDG_CONFIG_HOME"

choice() {
  rm -rf "$XDG_CACHE_HOME/thumbnails"
  strace -f -e trace=execve -o "$work/trace" /usr/bin/python3 "$here/thumbnailer_choice.py" "$sample" >/dev/null 2>&1 || true
  /usr/bin/python3 "$here/thumbnailer_choice.py" --report "$work/trace"
}
default_app() { gio mime video/x-flic | sed -n 's/^Default application for .*: //p'; }

cat >"$XDG_CONFIG_HOME/mimeapps.list" <<'LIST'
[Default Applications]
image/png=org.gnome.eog.desktop
video/x-flic=org.gnome.Totem.desktop

[Added Associations]
text/plain=org.gnome.TextEditor.desktop;
LIST
cp "$XDG_CONFIG_HOME/mimeapps.list" "$work/before.list"

before=$(choice)
if [[ -e /usr/share/thumbnailers/flic.thumbnailer || -e /usr/share/gnome/thumbnailers/flic.thumbnailer ]]; then
  echo "gnome: a FLIC thumbnailer is installed on this machine; the stock choice is not checked"
else
  [[ $before == */ffmpegthumbnailer || $before == */totem-video-thumbnailer ]] ||
    fail "stock GNOME should use a video thumbnailer for FLIC, not '$before'"
  echo "gnome: stock choice for FLIC: $before"
fi

# The package's copy for GNOME sessions, in a folder that comes first as /usr/share/gnome does.
mkdir -p "$work/gnome/thumbnailers"
cp "$thumbnailer" "$work/gnome/thumbnailers/flic.thumbnailer"
packaged=$(XDG_DATA_DIRS=$work/gnome:$XDG_DATA_DIRS choice)
[[ $packaged == /usr/bin/gdk-pixbuf-thumbnailer ]] || fail "with the package's GNOME copy GNOME uses '$packaged'"
echo "gnome: with the package's copy in the GNOME session's first folder: $packaged"

sh "$setting" --thumbnailer "$thumbnailer"
sh "$setting" --thumbnailer "$thumbnailer" >/dev/null  # a second setting changes nothing
[[ $(choice) == /usr/bin/gdk-pixbuf-thumbnailer ]] || fail "after the setting GNOME uses '$(choice)'"
[[ $(default_app) == org.gnome.eog.desktop ]] || fail "after the setting FLIC opens in '$(default_app)'"
grep -qx 'image/png=org.gnome.eog.desktop' "$XDG_CONFIG_HOME/mimeapps.list" || fail "another entry was lost"
echo "gnome: after the setting: $(choice), FLIC opens in $(default_app)"

sh "$setting" --undo
cmp -s "$work/before.list" "$XDG_CONFIG_HOME/mimeapps.list" ||
  { diff "$work/before.list" "$XDG_CONFIG_HOME/mimeapps.list" >&2 || true; fail "--undo left mimeapps.list changed"; }
[[ ! -e $XDG_DATA_HOME/thumbnailers/flic.thumbnailer ]] || fail "--undo left the thumbnailer link"
[[ $(choice) == "$before" ]] || fail "after --undo GNOME uses '$(choice)', not '$before'"
if sh "$setting" --undo 2>/dev/null; then fail "a second --undo should say there is nothing to undo"; fi

if sh "$setting" --thumbnailer "$thumbnailer" --viewer no-such-viewer.desktop 2>/dev/null; then fail "a viewer that is not there was set"; fi
[[ ! -e $XDG_STATE_HOME/flic-reader/gnome-defaults ]] || fail "a refused setting left its state behind"

# A setting over a file of the user's own refuses and leaves it; an undo then finds no
# state and touches nothing. Without a mimeapps.list, --undo removes what was added.
rm "$XDG_CONFIG_HOME/mimeapps.list"
mkdir -p "$XDG_DATA_HOME/thumbnailers"
echo mine >"$XDG_DATA_HOME/thumbnailers/flic.thumbnailer"
if sh "$setting" --thumbnailer "$thumbnailer" 2>/dev/null; then fail "the user's own thumbnailer file was not respected"; fi
[[ $(cat "$XDG_DATA_HOME/thumbnailers/flic.thumbnailer") == mine ]] || fail "the user's own file was changed"
rm "$XDG_DATA_HOME/thumbnailers/flic.thumbnailer"
sh "$setting" --thumbnailer "$thumbnailer" >/dev/null
sh "$setting" --undo >/dev/null
! grep -q 'video/x-flic' "$XDG_CONFIG_HOME/mimeapps.list" || fail "--undo left a FLIC entry in a new mimeapps.list"
echo "gnome: the setting and its undo work"
