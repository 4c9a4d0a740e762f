#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run by fresh_root_test.sh inside a release's fresh root (lintian and autopkgtest installed),
# as its root user, with /tmp/result holding the source package, the .debs and the .changes
# that the release built. Debian's tools written in Perl run on the root's own scripthost.
#   check_inside_root.sh lintian RELEASE   the release's lintian shows no tag that
#                                          lintian-gate.sh does not accept
#   check_inside_root.sh autopkgtest       debian/tests on the installed packages, null runner
set -eu
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

case $1 in
lintian)
  release=$2
  changes=$(ls /tmp/result/brindle_*.changes)
  step "lintian $(dpkg-query -W -f='${Version}' lintian) of $release on $(basename "$changes")"
  chmod -R a+rX /tmp/result
  # lintian reads the packages as an unprivileged user, as it asks.
  status=0
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent \
    lintian --pedantic --display-info --display-experimental --fail-on none "$changes" \
    >/tmp/lintian.txt 2>&1 || status=$?
  cat /tmp/lintian.txt
  [ "$status" -eq 0 ] || fail "lintian failed (status $status)"
  bash /tmp/lintian-gate.sh "$release" /tmp/lintian.txt
  ;;
autopkgtest)
  step "autopkgtest $(dpkg-query -W -f='${Version}' autopkgtest): debian/tests, null runner"
  apt-get update -q >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; fail "apt-get update"; }
  rm -rf /tmp/autopkgtest
  status=0
  autopkgtest --output-dir=/tmp/autopkgtest /tmp/result/brindle_*.dsc \
    /tmp/result/xdg-homeplaces_*.deb /tmp/result/brindle-test_*.deb \
    /tmp/result/scripthost_*.deb -- null >/tmp/autopkgtest.log 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat /tmp/autopkgtest.log; fail "autopkgtest failed (status $status)"; }
  sed -n '/^== /,/^all checks passed/p' /tmp/autopkgtest/smoke-stdout
  cat /tmp/autopkgtest/summary
  ;;
*)
  fail "unknown step $1"
  ;;
esac
