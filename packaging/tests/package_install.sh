# Sourced by the checks that install a plug-in's packages on this machine for a moment, as a
# user gets them. Only what a check installed is removed again: when a package is there
# already, the check is skipped.
#
#   package_skip NAME REASON           says why the check is skipped and exits 0 (fails under CI=true)
#   package_install NAME DEB_DIR PKG...  installs the packages from DEB_DIR (root only), and
#                                      removes them again when the script exits; sets
#                                      package_work, a scratch folder removed with them
#   package_remove                     removes them now and fails if one is still installed
package_names=()
package_check_name=
package_work=

package_skip() {
  if [[ ${CI:-} == true ]]; then echo "$1: $2" >&2; exit 1; fi
  echo "$1: $2; install check skipped"
  exit 0
}

package_install() {
  package_check_name=$1
  local debs=$2 package found
  shift 2
  [[ $(id -u) == 0 ]] || package_skip "$package_check_name" "not root"
  local files=()
  for package in "$@"; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      package_skip "$package_check_name" "$package is installed already"
    fi
    found=("$debs/${package}_"*.deb)
    [[ -f ${found[0]} ]] || { echo "$package_check_name: no $package package in $debs" >&2; exit 1; }
    files+=("${found[0]}")
  done
  package_names=("$@")
  package_work=$(mktemp -d)
  trap package_purge EXIT
  apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${files[@]}" >/dev/null
}

package_purge() {
  ((${#package_names[@]} == 0)) || apt-get purge -y -qq -o DPkg::Lock::Timeout=600 "${package_names[@]}" >/dev/null
  [[ -z $package_work ]] || rm -rf "$package_work"
}

package_remove() {
  trap - EXIT
  package_purge
  local package
  for package in "${package_names[@]}"; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed"; then
      echo "$package_check_name: $package is still installed" >&2; exit 1
    fi
  done
  package_names=()
}
