#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# xdg-homeplaces-update for a throwaway user: its own home (through nss_wrapper, so the real
# home is never touched) and system defaults from a temporary configuration directory.
set -eu
build=$1
program="$build/updater/xdg-homeplaces-update"
# nss_wrapper's library as the build found it: nss_wrapper_library=...
. "$build/nss_wrapper.sh"
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT

home="$sandbox/home/demo"
mkdir -p "$home" "$sandbox/xdg"
echo "demo:x:$(id -u):$(id -g):Demo User:$home:/bin/sh" >"$sandbox/passwd"
echo "demo:x:$(id -g):" >"$sandbox/group"
cat >"$sandbox/xdg/homeplaces.defaults" <<'DEFAULTS'
# system defaults for every account
DESKTOP=Desktop
DOWNLOAD=Downloads
DOCUMENTS=Documents
MUSIC=Music
DEFAULTS

run() {
  env -i PATH=/usr/bin:/bin LC_ALL=C HOME="$home" \
    LD_PRELOAD="$nss_wrapper_library" \
    NSS_WRAPPER_PASSWD="$sandbox/passwd" NSS_WRAPPER_GROUP="$sandbox/group" \
    XDG_CONFIG_DIRS="$sandbox/xdg" "$program" "$@"
}

echo "== xdg-homeplaces-update: first login of a new account"
run
echo "-- $home/.config/homeplaces.dirs (the header's comments left out):"
grep -v '^#' "$home/.config/homeplaces.dirs"
echo "-- directories made in the home:"
(cd "$home" && find . -mindepth 1 -maxdepth 1 -type d ! -name .config | sort | sed 's|^\./|   |')

echo "== the user points DOWNLOAD at a shared directory and deletes Music; next login:"
mkdir "$sandbox/shared downloads"
run --set DOWNLOAD "$sandbox/shared downloads"
rmdir "$home/Music"
run 2>&1
grep -E 'MUSIC|DOWNLOAD' "$home/.config/homeplaces.dirs"
