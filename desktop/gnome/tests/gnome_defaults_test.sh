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
# kept by hand: comments stay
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
[[ ! -e $XDG_CONFIG_HOME/mimeapps.list ]] || fail "--undo left the mimeapps.list that the setting made"
echo "gnome: the setting and its undo work"

# --undo puts mimeapps.list back byte for byte whatever it is: a link into a dotfiles folder
# stays a link with its target written, a read-only file keeps its mode; a file changed after
# the setting keeps the change and gets back only its FLIC entries.
list=$XDG_CONFIG_HOME/mimeapps.list
mode() { stat -c %a "$1"; }
set_and_undo() { sh "$setting" --thumbnailer "$thumbnailer" >/dev/null && sh "$setting" --undo >/dev/null; }
mkdir -p "$work/dotfiles"
cp "$work/before.list" "$work/dotfiles/mimeapps.list"
ln -s ../../dotfiles/mimeapps.list "$list"
sh "$setting" --thumbnailer "$thumbnailer" >/dev/null
[[ -L $list ]] || fail "the setting replaced the link mimeapps.list by a file"
grep -qx 'video/x-flic=org.gnome.eog.desktop' "$work/dotfiles/mimeapps.list" || fail "the setting did not write the link's target"
[[ $(default_app) == org.gnome.eog.desktop ]] || fail "through the link FLIC opens in '$(default_app)'"
sh "$setting" --undo >/dev/null
[[ -L $list ]] || fail "--undo replaced the link mimeapps.list by a file"
cmp -s "$work/before.list" "$work/dotfiles/mimeapps.list" || fail "--undo left the link's target changed"
rm "$list"

cp "$work/before.list" "$list"
chmod 444 "$list"
sh "$setting" --thumbnailer "$thumbnailer" >/dev/null
[[ $(mode "$list") == 444 ]] || fail "the setting made a 444 mimeapps.list $(mode "$list")"
sh "$setting" --undo >/dev/null
[[ $(mode "$list") == 444 ]] || fail "--undo made a 444 mimeapps.list $(mode "$list")"
cmp -s "$work/before.list" "$list" || fail "--undo left the read-only mimeapps.list changed"
chmod 644 "$list"

sh "$setting" --thumbnailer "$thumbnailer" >/dev/null
echo 'application/pdf=org.gnome.Evince.desktop' >>"$list"
sh "$setting" --undo >/dev/null
grep -qx 'application/pdf=org.gnome.Evince.desktop' "$list" || fail "--undo lost a line added after the setting"
grep -qx 'video/x-flic=org.gnome.Totem.desktop' "$list" || fail "--undo did not put back the FLIC default"
[[ $(grep -c 'video/x-flic' "$list") == 1 ]] || fail "--undo left the setting's FLIC association"
cp "$work/before.list" "$list"

# A thumbnailer link of the user's own is never replaced nor removed: one leading elsewhere
# refuses the setting, one leading to the thumbnailer already stays after --undo.
links=$XDG_DATA_HOME/thumbnailers
ln -s /usr/share/thumbnailers/other.thumbnailer "$links/flic.thumbnailer"
if sh "$setting" --thumbnailer "$thumbnailer" 2>/dev/null; then fail "the user's own thumbnailer link was replaced"; fi
[[ $(readlink "$links/flic.thumbnailer") == /usr/share/thumbnailers/other.thumbnailer ]] || fail "the user's own link was changed"
cmp -s "$work/before.list" "$list" || fail "a refused setting changed mimeapps.list"
rm "$links/flic.thumbnailer"
ln -s "$(cd "$(dirname "$thumbnailer")" && pwd)/$(basename "$thumbnailer")" "$links/flic.thumbnailer"
set_and_undo
[[ -L $links/flic.thumbnailer ]] || fail "--undo removed a thumbnailer link the setting did not make"
cmp -s "$work/before.list" "$list" || fail "--undo left mimeapps.list changed"
echo "gnome: --undo restores links, modes and comments and leaves what is the user's"
