#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The build installed into a temporary DESTDIR, then a new account logging in on it under a
# German locale: the installed system defaults and catalogues give German folder names, and
# test speaks German. The staged catalogues and system files are bind-mounted where the install
# puts them, inside a private mount namespace of this script alone (a directory this machine
# lacks through its deepest existing parent), and nothing names XDG_CONFIG_DIRS: the programs
# find their own install. The real home and /etc stay untouched.
set -eu
build=$(cd "$1" && pwd)
# nss_wrapper's library as the build found it: nss_wrapper_library=...
. "$build/nss_wrapper.sh"
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
stage="$sandbox/stage"

DESTDIR="$stage" cmake --install "$build" >/dev/null
# catalogue_dir, xdg_config_dir, bin_dir and test_dir as installed
. "$build/installed_paths.sh"
defaults="$stage$xdg_config_dir/homeplaces.defaults"
updater="$stage$bin_dir/xdg-homeplaces-update"
test_program="$stage$test_dir/test"
mkdir -p "$sandbox/locales"
localedef -c -i de_DE -f UTF-8 "$sandbox/locales/de_DE.UTF-8" 2>/dev/null || true

# Root gets a mount namespace directly; anyone else through a user namespace of their own.
namespace=(unshare --mount)
[ "$(id -u)" -eq 0 ] || namespace+=(--map-root-user)
if ! "${namespace[@]}" true 2>/dev/null; then
  echo "== (skipped: no private mount namespace here for the installed-system demo)"
  exit 0
fi

cat >"$sandbox/inside.sh" <<'INSIDE'
set -eu
mount --make-rprivate /
existing_parent() {
  local dir=$1
  while [ ! -d "$dir" ]; do dir=${dir%/*}; dir=${dir:-/}; done
  echo "$dir"
}
# This machine's own /etc/xdg stays out of the way of another prefix's install.
if [ "$xdg_config_dir" != /etc/xdg ] && [ -d /etc/xdg ]; then
  mkdir "$sandbox/empty"
  mount --bind "$sandbox/empty" /etc/xdg
fi
for dir in "$catalogue_dir" "$xdg_config_dir"; do
  parent=$(existing_parent "$dir")
  mount --bind "$stage$parent" "$parent"
done
home="$sandbox/home/neu"
mkdir -p "$home"
echo "neu:x:$(id -u):$(id -g):Neues Konto:$home:/bin/sh" >"$sandbox/passwd"
echo "neu:x:$(id -g):" >"$sandbox/group"
as_new_account() {
  env -i PATH=/usr/bin:/bin LANG=de_DE.UTF-8 LOCPATH="$sandbox/locales" HOME="$home" \
    LD_PRELOAD="$nss_wrapper_library" \
    NSS_WRAPPER_PASSWD="$sandbox/passwd" NSS_WRAPPER_GROUP="$sandbox/group" "$@"
}
echo "== installed into a DESTDIR; a new account logs in under de_DE.UTF-8"
echo "-- system defaults, found without XDG_CONFIG_DIRS: ${defaults#$stage} (comments left out)"
grep -v '^#' "$defaults" | sed 's/^/   /'
as_new_account "$updater"
echo "-- ~/.config/homeplaces.dirs (the header's comments left out):"
grep -v '^#' "$home/.config/homeplaces.dirs" | sed 's/^/   /'
echo "-- directories made in the home:"
(cd "$home" && find . -mindepth 1 -maxdepth 1 -type d ! -name .config | sort | sed 's|^\./|   |')
echo "-- the installed xdg-homeplaces-dir DESKTOP:"
as_new_account "$(dirname "$updater")/xdg-homeplaces-dir" DESKTOP | sed 's/^/   /'
echo "== the installed test, in German"
echo '$ test 5 -gt x'
(as_new_account bash -c 'exec -a test "$0" 5 -gt x' "$test_program") 2>&1 | sed 's/^/   /' || true
INSIDE
export sandbox stage catalogue_dir xdg_config_dir defaults updater test_program nss_wrapper_library
"${namespace[@]}" bash "$sandbox/inside.sh"
