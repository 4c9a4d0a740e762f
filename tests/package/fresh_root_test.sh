#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages in a fresh Debian root: mmdebstrap makes it from this machine's own apt
# sources, apt installs the three packages, a new user logs in under de_DE.UTF-8 through a
# systemd user manager of its own, test and scripthost run, and each package is removed and
# purged with nothing of it left. man-db is there for systemd-analyze to find the unit's
# documentation. mmdebstrap runs on the built scripthost.
#   fresh_root_test.sh BUILD_DIR PACKAGE_DIR WORK_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "$1" && pwd)
packages=$(cd "$2" && pwd)
work=$3
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$file" ] && sources+=("$file")
done

rm -rf "$work"
mkdir -p "$work/debs"
cp "$packages"/xdg-homeplaces_*.deb "$packages"/brindle-test_*.deb "$packages"/scripthost_*.deb \
  "$work/debs/"
cp "$here/inside_root.sh" "$work/debs/"
# The root is kept for a look after a failure; the next run starts afresh.
"$here/../../tools/under-scripthost.sh" "$build_dir" mmdebstrap --mode=root --variant=apt \
  --include=systemd,locales,passwd,man-db "$suite" "$work/root" "${sources[@]}"

# Inside it, in a private mount namespace: the machine's /dev and /sys (whose cgroups the user
# manager needs), a /proc of its own, the packages in /tmp/debs.
mkdir -p "$work/root/tmp/debs"
cp "$work"/debs/* "$work/root/tmp/debs/"
cp /etc/resolv.conf "$work/root/etc/resolv.conf"
unshare --mount --propagation private bash -c '
  root=$0
  mount --rbind /dev "$root/dev"
  mount --rbind /sys "$root/sys"
  mount -t proc proc "$root/proc"
  mount -t tmpfs tmpfs "$root/run"
  exec chroot "$root" bash /tmp/debs/inside_root.sh' "$work/root"
