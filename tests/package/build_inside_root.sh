#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run by fresh_root_test.sh inside the fresh root, as its root user, with /tmp/source holding
# the source package: as a chroot builder does it, with `/` not a mount point.
#   build_inside_root.sh install   the Build-Depends, the compiler and nothing else
#   build_inside_root.sh build     dpkg-buildpackage with the test suite, which must fail nothing
set -eu
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
cd /tmp/source

case $1 in
install)
  step "the source package unpacked, and only its Build-Depends installed, as a builder does"
  # build-essential brings dpkg-dev, and with it what unpacks the source.
  apt-get install -y -q --no-install-recommends build-essential >/tmp/apt.log 2>&1 ||
    { cat /tmp/apt.log; fail "apt-get install build-essential"; }
  rm -rf tree
  mkdir tree
  tar -C tree -xf brindle_*.tar.*
  apt-get build-dep -y -q --no-install-recommends ./tree/brindle-*/ >/tmp/apt.log 2>&1 ||
    { cat /tmp/apt.log; fail "apt-get build-dep"; }
  grep -E '^(Inst|Setting up) ' /tmp/apt.log | wc -l | sed 's/$/ packages set up/'
  ;;
build)
  step "dpkg-buildpackage as root with the test suite, in a chroot whose / is not a mount point"
  # The very call a root-only test's namespace would make.
  if unshare --mount mount --make-rprivate / 2>/dev/null; then
    fail "/ is a mount point here"
  fi
  echo "mount --make-rprivate /: refused, / is not a mount point"
  cd tree/brindle-*/
  status=0
  DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b >/tmp/build.log 2>&1 ||
    status=$?
  grep -E 'tests passed|tests failed|Total Test time' /tmp/build.log || true
  if [ "$status" -ne 0 ]; then
    tail -150 /tmp/build.log
    fail "dpkg-buildpackage failed (status $status)"
  fi
  grep -qE '^100% tests passed, 0 tests failed out of [1-9]' /tmp/build.log ||
    fail "the package's build ran no test suite"
  # What was skipped, and why, as each test said it.
  echo "skipped, by reason:"
  sed -n '/: Skipped$/{n;p}' obj-*/Testing/Temporary/LastTest.log | sort |
    uniq -c | sed 's/^/  /'
  ls ../*.deb
  ;;
esac
