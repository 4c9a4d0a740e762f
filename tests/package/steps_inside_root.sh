#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The steps fresh_root_test.sh runs inside a release's fresh roots, with /tmp/source holding
# the source package. In the build root (the buildd variant and the Build-Depends):
#   steps_inside_root.sh scripthost   as root, before anything of Perl runs: scripthost built
#                                     against this root's libperl, into /tmp/scripthost
#   steps_inside_root.sh build DIR    dpkg-buildpackage with the test suite, as whoever runs it
#                                     (root in a plain chroot, or an unprivileged user), in
#                                     DIR, which every user can reach (the suite runs programs
#                                     as nobody); the suite must fail nothing
#   steps_inside_root.sh cross ARCH   the Build-Depends of a cross build for ARCH resolve, with
#                                     the cross profile (a simulation: nothing is installed)
# In the check root (lintian, autopkgtest), as root, with /tmp/result holding what a build
# made:
#   steps_inside_root.sh lintian RELEASE   the release's lintian shows no tag that
#                                          lintian-gate.sh does not accept
#   steps_inside_root.sh autopkgtest       debian/tests on the installed packages, null runner
# Debian's tools written in Perl run on the root's own scripthost.
set -eu
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
# Debian's tools written in Perl run on this root's scripthost, bound over its perl.
on_scripthost() {
  cmp -s /usr/bin/perl /tmp/scripthost || fail "/usr/bin/perl is not this root's scripthost"
}

case $1 in
scripthost)
  step "scripthost built against this root's libperl"
  rm -rf /tmp/scripthost-source /tmp/scripthost-build
  mkdir /tmp/scripthost-source
  tar -C /tmp/scripthost-source --strip-components=1 -xf /tmp/source/brindle_*.tar.*
  cmake -S /tmp/scripthost-source -B /tmp/scripthost-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBRINDLE_BUILD_TESTS=OFF -DBRINDLE_WERROR=OFF >/tmp/scripthost.log 2>&1 &&
    cmake --build /tmp/scripthost-build --target scripthost >>/tmp/scripthost.log 2>&1 ||
    { cat /tmp/scripthost.log; fail "scripthost did not build"; }
  install -m 755 /tmp/scripthost-build/scripthost/scripthost /tmp/scripthost
  rm -rf /tmp/scripthost-source /tmp/scripthost-build
  grep -E '^-- libperl:' /tmp/scripthost.log | sed 's/^-- //'
  ;;
build)
  step "dpkg-buildpackage as $(id -un) with the test suite, offline"
  on_scripthost
  if [ "$(id -u)" -eq 0 ]; then
    # The very call a root-only test's namespace would make.
    if unshare --mount mount --make-rprivate / 2>/dev/null; then
      fail "/ is a mount point here"
    fi
    echo "mount --make-rprivate /: refused, / is not a mount point"
  fi
  # The build needs nothing but what the root holds: its only network device is loopback.
  devices=$(sed -n '3,$s/^ *\([^:]*\):.*/\1/p' /proc/net/dev | tr '\n' ' ')
  [ "$devices" = "lo " ] || fail "network devices: $devices"
  echo "network devices: $devices"
  result=$2
  rm -rf "${result:?}"/*
  cd "$result"
  dpkg-source -x /tmp/source/brindle_*.dsc >/dev/null
  cd brindle-*/
  status=0
  started=$SECONDS
  dpkg-buildpackage -us -uc >"$result/build.log" 2>&1 || status=$?
  grep -E 'tests passed|tests failed|Total Test time' "$result/build.log" || true
  if [ "$status" -ne 0 ]; then
    sed -n '/The following tests FAILED/,$p' "$result/build.log" | head -40
    tail -150 "$result/build.log"
    fail "dpkg-buildpackage failed (status $status)"
  fi
  echo "dpkg-buildpackage: $((SECONDS - started)) s"
  if [[ " $DEB_BUILD_OPTIONS " == *" nocheck "* ]]; then
    echo "nocheck: the test suite was not run"
  else
    grep -qE '^100% tests passed, 0 tests failed out of [1-9]' "$result/build.log" ||
      fail "the package's build ran no test suite"
    # What was skipped, and why, as each test said it.
    echo "skipped, by reason:"
    sed -n '/: Skipped$/{n;p}' obj-*/Testing/Temporary/LastTest.log | sort |
      uniq -c | sed 's/^/  /'
  fi
  cd "$result"
  rm -rf brindle-*/
  # Each package names the C++ runtime linked into it; its debug symbols hold none of it.
  for deb in *.deb; do
    built_using=$(dpkg-deb -f "$deb" Static-Built-Using)
    case $deb in
    *-dbgsym_*) [ -z "$built_using" ] || fail "$deb has Static-Built-Using: $built_using" ;;
    *) [[ $built_using == *gcc-* ]] || fail "$deb has Static-Built-Using: $built_using" ;;
    esac
  done
  echo "Static-Built-Using: $(dpkg-deb -f xdg-homeplaces_*.deb Static-Built-Using); none in" \
    "the debug symbols' packages"
  ls
  ;;
cross)
  arch=$2
  step "a cross build's Build-Depends for $arch resolve with the cross profile"
  on_scripthost
  dpkg --add-architecture "$arch"
  apt-get update -q >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; fail "apt-get update"; }
  rm -rf /tmp/cross
  mkdir /tmp/cross
  tar -C /tmp/cross --strip-components=1 -xf /tmp/source/brindle_*.tar.*
  status=0
  apt-get build-dep -s -q -a "$arch" -P cross --no-install-recommends /tmp/cross \
    >/tmp/cross.log 2>&1 || status=$?
  # What a cross build would install, by architecture: the tools the build runs are the
  # machine's own, the libraries linked into the programs are the target's.
  sed -n 's/^Inst \([^ ]*\) .*/\1/p' /tmp/cross.log | sort >/tmp/cross.installs
  echo "$(wc -l </tmp/cross.installs) packages would be installed, of them for $arch:"
  grep ":$arch\$" /tmp/cross.installs | sed 's/^/  /' || true
  [ "$status" -eq 0 ] || { cat /tmp/cross.log; fail "apt-get build-dep -a $arch -P cross"; }
  rm -rf /tmp/cross
  ;;
lintian)
  release=$2
  on_scripthost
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
  bash /tmp/source/lintian-gate.sh "$release" /tmp/lintian.txt
  ;;
autopkgtest)
  on_scripthost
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
