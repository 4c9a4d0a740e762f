#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages in a fresh Debian root: mmdebstrap makes it from this machine's own apt
# sources, apt installs the three packages, a new user logs in under de_DE.UTF-8 through a
# systemd user manager of its own and a system account's session leaves the unit alone, test
# and scripthost run, and each package is removed and purged with nothing of it left. Last,
# the source package builds there as root with its test suite, as in a chroot builder. man-db
# is there for systemd-analyze to find the unit's documentation. mmdebstrap runs on the built
# scripthost.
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
mkdir -p "$work/root/tmp/debs" "$work/root/tmp/source"
cp "$work"/debs/* "$work/root/tmp/debs/"
cp "$packages"/brindle_*.dsc "$packages"/brindle_*.tar.* "$here/build_inside_root.sh" \
  "$work/root/tmp/source/"
cp /etc/resolv.conf "$work/root/etc/resolv.conf"
# Then the source package is built there as root, with its tests, the root still not a mount
# point; Debian's tools written in Perl run on the scripthost of BUILD_DIR, bound over the
# root's perl once apt has installed it.
unshare --mount --propagation private bash -c '
  set -e
  root=$0 scripthost=$1
  mount --rbind /dev "$root/dev"
  mount --rbind /sys "$root/sys"
  mount -t proc proc "$root/proc"
  mount -t tmpfs tmpfs "$root/run"
  chroot "$root" bash /tmp/debs/inside_root.sh
  chroot "$root" bash /tmp/source/build_inside_root.sh install
  mount --bind "$scripthost" "$root/usr/bin/perl"
  exec chroot "$root" bash /tmp/source/build_inside_root.sh build' \
  "$work/root" "$build_dir/scripthost/scripthost"
