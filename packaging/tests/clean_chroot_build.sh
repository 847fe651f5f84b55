#!/usr/bin/env bash
# The Debian packages built on a clean Debian 12 machine: debootstrap makes a minimal buildd
# system (essential packages, build-essential and apt) under OUT_DIR, apt installs in it only
# what debian/control's Build-Depends name, and dpkg-buildpackage builds the packages there.
# A build that needs a package the control file does not list fails here. The built packages
# are then installed in the same system and the tool is run on the bundled example. Before
# the build, scripts/main.sh's set-up is simulated on a fresh minbase system and its package
# count held to a limit; after it, scripts/main.sh runs there and makes the example's pictures.
# Nothing is installed on this machine and nothing is written outside OUT_DIR. Needs root
# (debootstrap, chroot and a mount namespace) and Debian's archive.
#
#   bash packaging/tests/clean_chroot_build.sh ABS_OUT_DIR
set -euo pipefail
out=${1:?usage: packaging/tests/clean_chroot_build.sh ABS_OUT_DIR}
[[ $out == /* ]] || { echo "clean_chroot_build.sh: OUT_DIR must be an absolute path" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${FLIC_JOBS:-$(nproc)}
suite=bookworm

fail() { echo "clean_chroot_build.sh: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || fail "needs root, for debootstrap, chroot and a mount namespace"
command -v debootstrap >/dev/null || fail "debootstrap is missing (apt-get install debootstrap)"

system="$out/root"
# Something mounted inside a previous system would be emptied by rm -rf: refuse instead.
if awk -v dir="$system/" 'index($2 "/", dir) == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
  fail "something is mounted under $system; unmount it first"
fi
# Only what this script makes is removed: OUT_DIR may hold other things.
rm -rf --one-file-system "$system" "$out/debs" "$out"/*.log
mkdir -p "$out/debs"

# Runs a step with its output in OUT_DIR/NAME.log, and shows the log's end if it fails.
step() {
  local name=$1
  shift
  local started=$SECONDS
  "$@" >"$out/$name.log" 2>&1 || { tail -n 60 "$out/$name.log"; fail "$name failed (log: $out/$name.log)"; }
  printf '%-8s %4d s\n' "$name" $((SECONDS - started))
}
# Runs a command inside the system with its own /proc, as a real machine has (flictool finds
# the module through /proc/self/exe). The mount lives in a private namespace that ends with
# the command, so nothing stays mounted under OUT_DIR.
in_system() {
  # shellcheck disable=SC2016  # the inner shell expands them
  unshare --mount --pid --fork --kill-child -- sh -c 'mount -t proc proc "$0/proc" && exec chroot "$0" "$@"' "$system" \
    /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# The same archive as this machine's apt uses for Debian 12, where it has one; otherwise
# debootstrap's own default.
# shellcheck disable=SC2016  # apt's own placeholders
sources=$(apt-get indextargets --format 'deb $(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' 2>/dev/null |
  awk -v suite="$suite" '$3 == suite || index($3, suite "-") == 1' | sort -u || true)
mirror=$(awk -v suite="$suite" '$3 == suite { print $2; exit }' <<<"$sources")

step debootstrap debootstrap --variant=buildd "$suite" "$system" ${mirror:+"$mirror"}
if [[ -n $mirror ]]; then printf '%s\n' "$sources" >"$system/etc/apt/sources.list"; fi
# No services start inside the system.
printf '#!/bin/sh\nexit 101\n' >"$system/usr/sbin/policy-rc.d"
chmod 755 "$system/usr/sbin/policy-rc.d"

# The tree as dpkg-buildpackage sees it in a distribution's build: no build folders, no history.
tree="$system/build/flic-reader"
mkdir -p "$tree"
tar -C "$root" --exclude=./build --exclude=./out --exclude=./.git --exclude='./obj-*' -cf - . | tar -C "$tree" -xf -

step update in_system apt-get update -q

# scripts/main.sh's set-up on a fresh minbase Debian 12, simulated here: apt plans the install
# against a package database holding only what debootstrap's minbase installs.
main_limit=120
minbase=$(debootstrap --print-debs --variant=minbase "$suite" "$out/minbase" ${mirror:+"$mirror"} 2>"$out/minbase.log") ||
  { tail -n 20 "$out/minbase.log"; fail "debootstrap --print-debs failed (log: $out/minbase.log)"; }
rm -rf --one-file-system "$out/minbase"
awk 'NR == FNR { for (i = 1; i <= NF; ++i) keep[$i] = 1; next }
     /^Package: / { package = $2 } { paragraph = paragraph $0 "\n" }
     /^$/ { if (package in keep) printf "%s", paragraph; paragraph = ""; package = "" }
     END { if (package in keep) printf "%s\n", paragraph }' <(printf '%s\n' "$minbase") "$system/var/lib/dpkg/status" \
  >"$system/build/minbase-status"
mapfile -t main_packages < <(bash "$root/scripts/setup.sh" --main --list)
step main-setup in_system apt-get -s -o Dir::State::status=/build/minbase-status install --no-install-recommends \
  "${main_packages[@]}"
main_count=$(grep -c '^Inst [^ ]* (' "$out/main-setup.log" || true)
echo "scripts/main.sh installs $main_count packages on a fresh minbase Debian 12 (at most $main_limit)"
((main_count > 0 && main_count <= main_limit)) || fail "scripts/main.sh's set-up would install $main_count packages"

# apt-get build-dep reads Build-Depends (and -Arch, -Indep) from the tree's debian/control.
step build-dep in_system sh -c 'cd /build/flic-reader && apt-get build-dep -y -q --no-install-recommends ./'

# Each package that debian/control names must be read by the build: before it, the access
# time of every file the packages brought (as package_files lists them) is set to the epoch, and
# after it at least one file of each package must have been read. Alternatives and virtual
# packages count by the packages that apt installed for them, a transitional package with no
# files of its own by what it depends on.
cat >"$system/build/named-packages.sh" <<'EOF'
# Prints "NAME PACKAGE" for each entry NAME of the Build-Depends fields (alternatives joined
# by |) and each package installed for it (itself, or what provides it).
set -euo pipefail
cd /build/flic-reader
perl -MDpkg::Control::Info -MDpkg::Deps -e '
  my $source = Dpkg::Control::Info->new("debian/control")->get_source;
  my $field = join(", ", grep { defined } map { $source->{$_} } qw(Build-Depends Build-Depends-Arch Build-Depends-Indep));
  for my $entry (deps_parse($field, build_dep => 1, reduce_arch => 1, reduce_restrictions => 1)->get_deps) {
    my @choices = $entry->isa("Dpkg::Deps::OR") ? $entry->get_deps : ($entry);
    print join("|", map { $_->{package} } @choices), "\n";
  }
' | sort -u >/build/named.txt
dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n' | awk '$1 == "ii"' >/build/installed.txt
# The entries that name a package, then each installed package under every entry that names
# it or a package it provides.
awk 'function show(name, package,    count, names, i) {
       count = split(entries[name], names, " ")
       for (i = 1; i <= count; ++i) print names[i], package
     }
     NR == FNR {
       count = split($1, choices, "|")
       for (i = 1; i <= count; ++i) entries[choices[i]] = entries[choices[i]] " " $1
       next
     }
     {
       show($2, $2)
       for (i = 3; i <= NF; ++i) { provided = $i; gsub(/,|:.*/, "", provided); show(provided, $2) }
     }' /build/named.txt /build/installed.txt | sort -u |
while read -r name package; do
  echo "$name $package"
  own=$(dpkg-query -L "$package" | grep -cv -e '^/usr/share/doc' -e '^/usr/share/lintian' -e '^/\.$' -e '^/usr$' -e '^/usr/share$' || true)
  if ((own == 0)); then
    dpkg-query -W -f='${Depends}\n' "$package" | tr ',|' '\n\n' | awk '{ sub(/:.*/, "", $1); if ($1 != "") print name, $1 }' name="$name"
  fi
done | sort -u
EOF
step used-list in_system bash /build/named-packages.sh
cp "$out/used-list.log" "$system/build/used.txt"
missing=$(cut -d" " -f1 "$system/build/used.txt" | sort -u | comm -13 - "$system/build/named.txt")
[[ -z $missing ]] || fail "apt installed nothing for these Build-Depends: $missing"

# Lists a package's files inside the system, as paths seen from outside it. A command that is
# a link stands for the program it points to (running it leaves the link's own time alone);
# other links do not count: a -dev package's library link points to the shared library that
# every program using it loads. Nor do pkg-config files: pkgconf reads them all whenever a
# module it looks for is missing (the Qt packages look for optional ones).
package_files() {
  local path target
  while read -r path; do
    if [[ $path == /usr/share/doc/* || $path == */pkgconfig/*.pc ]]; then continue; fi
    if [[ -L $system$path && $path == */bin/* ]]; then
      target=$(readlink "$system$path")
      if [[ $target == /* ]]; then path=$target; else path=${path%/*}/$target; fi
    fi
    if [[ -f $system$path && ! -L $system$path ]]; then printf '%s\0' "$system$path"; fi
  done < <(in_system dpkg-query -L "$1")
}
probe="$system/build/atime-probe"
echo probe >"$probe" && touch -a -d @0 "$probe" && cat "$probe" >/dev/null
[[ $(stat -c %X "$probe") != 0 ]] ||
  fail "the file system under $out keeps no access times (mounted noatime?): the unused Build-Depends cannot be found"
while read -r name package; do
  package_files "$package" | xargs -0 -r touch -a -d @0
done <"$system/build/used.txt"

step build in_system sh -c "cd /build/flic-reader &&
  FLIC_WERROR=ON DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -b -us -uc"

declare -A read_from=()
while read -r name package; do
  read_from[$name]=${read_from[$name]:-}
  if package_files "$package" | xargs -0 -r stat -c %X | awk '$1 != 0 { read = 1 } END { exit !read }'; then
    read_from[$name]=$package
  fi
done <"$system/build/used.txt"
unused=()
for name in "${!read_from[@]}"; do [[ -n ${read_from[$name]} ]] || unused+=("$name"); done
((${#unused[@]} == 0)) || fail "debian/control's Build-Depends name packages the build does not use: ${unused[*]}"
echo "every package in Build-Depends is used"

shopt -s nullglob
debs=("$system"/build/*.deb)
((${#debs[@]} > 0)) || fail "dpkg-buildpackage made no packages"
cp "${debs[@]}" "$out/debs/"
printf 'built: %s\n' "${debs[@]##*/}"

# The packages install with what their Depends bring, and the tool reads the example.
installable=()
for deb in "${debs[@]}"; do [[ $deb == *-dbgsym_* ]] || installable+=("/build/${deb##*/}"); done
step install in_system apt-get install -y -q --no-install-recommends "${installable[@]}"
step run in_system flictool info /usr/share/flictool/examples/bouncing-ball.flc
cat "$out/run.log"

# The main command, as a newcomer runs it on this system: it sets up what it needs and makes the
# example's pictures.
step main in_system sh -c 'cd /build/flic-reader && FLIC_OUT_DIR=/build/main-out bash scripts/main.sh'
for picture in bouncing-ball.gif bouncing-ball-sheet.png bouncing-ball-stamp.png; do
  [[ -s $system/build/main-out/$picture ]] || fail "scripts/main.sh made no $picture (log: $out/main.log)"
done

# The system is large; the packages and the logs stay.
rm -rf --one-file-system "$system"
