#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian source and binary packages (without their test suite, which this run is
# part of) and checks what each holds with dpkg-deb, and that lintian shows no tag that is not
# overridden. Needs root for the private mount namespace that puts scripthost at
# /usr/bin/perl; skips (77) without it.
#   package_build_test.sh BUILD_DIR WORK_DIR VERSION
set -u
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$1
work=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: root is needed to run Debian's tools on scripthost in a private mount namespace"
  exit 77
fi
DEB_BUILD_OPTIONS=nocheck bash "$here/../../tools/build-package.sh" "$build_dir" "$work" \
  >"$work.log" 2>&1 || { cat "$work.log"; echo "FAIL: the package build"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
deb() { ls "$work/$1"_*.deb 2>/dev/null; }

for p in xdg-homeplaces brindle-test scripthost; do
  [ -n "$(deb "$p")" ] || fail "no $p package"
  [ -n "$(deb "$p-dbgsym")" ] || fail "no debug-symbol package of $p"
done
[ -n "$(ls "$work"/brindle_"$3".dsc "$work"/brindle_"$3".tar.* 2>/dev/null)" ] ||
  fail "no source package"
[ "$failures" -eq 0 ] || exit 1

# holds PACKAGE PATH...: each path is in the package.
holds() {
  local p=$1 contents
  shift
  contents=$(dpkg-deb -c "$(deb "$p")" | sed 's/.* \.\//\//; s/ -> .*//')
  for path in "$@"; do
    grep -qxF "$path" <<<"$contents" || fail "$p lacks $path"
  done
}
holds xdg-homeplaces /usr/bin/xdg-homeplaces-update /usr/bin/xdg-homeplaces-dir /usr/bin/xdg-homeplaces-ask \
  /etc/xdg/homeplaces.defaults /etc/xdg/homeplaces.conf \
  /etc/xdg/autostart/xdg-homeplaces-update.desktop /etc/xdg/autostart/xdg-homeplaces-ask.desktop \
  /usr/lib/systemd/user/xdg-homeplaces-update.service /usr/lib/systemd/user/xdg-homeplaces-ask.service \
  /usr/share/bash-completion/completions/xdg-homeplaces-update \
  /usr/share/bash-completion/completions/xdg-homeplaces-dir \
  /usr/share/locale/de/LC_MESSAGES/xdg-homeplaces.mo \
  /usr/share/man/man1/xdg-homeplaces-update.1.gz /usr/share/man/man1/xdg-homeplaces-ask.1.gz /usr/share/man/man5/homeplaces.dirs.5.gz \
  /usr/share/doc/xdg-homeplaces/copyright
holds brindle-test /usr/libexec/brindle/test '/usr/libexec/brindle/[' \
  /usr/share/locale/de/LC_MESSAGES/brindle.mo /usr/share/man/man1/test.1brindle.gz \
  '/usr/share/man/man1/[.1brindle.gz' /usr/share/doc/brindle-test/copyright
holds scripthost /usr/bin/scripthost /usr/share/man/man1/scripthost.1.gz \
  /usr/share/doc/scripthost/copyright

# Nothing of one package in another: test is not in /usr/bin, scripthost brings no autostart.
dpkg-deb -c "$(deb brindle-test)" | grep -q ' \./usr/bin/' && fail "brindle-test installs into /usr/bin"
dpkg-deb -c "$(deb scripthost)" | grep -q 'xdg' && fail "scripthost holds a file of the updater"
dpkg-deb -c "$(deb brindle-test)" | grep -q 'xdg' && fail "brindle-test holds a file of the updater"

[ "$(dpkg-deb -f "$(deb xdg-homeplaces)" Version)" = "$3" ] || fail "the version is not $3"
conffiles=$(dpkg-deb --ctrl-tarfile "$(deb xdg-homeplaces)" | tar -xOf - ./conffiles | sort)
[ "$conffiles" = "$(printf '%s\n' /etc/xdg/autostart/xdg-homeplaces-ask.desktop \
  /etc/xdg/autostart/xdg-homeplaces-update.desktop \
  /etc/xdg/homeplaces.conf /etc/xdg/homeplaces.defaults)" ] || fail "conffiles: $conffiles"
postinst=$(dpkg-deb --ctrl-tarfile "$(deb xdg-homeplaces)" | tar -xOf - ./postinst)
grep -q "deb-systemd-helper --user enable 'xdg-homeplaces-update.service'" <<<"$postinst" ||
  fail "the user unit is not enabled on installation"
grep -q "deb-systemd-helper --user enable 'xdg-homeplaces-ask.service'" <<<"$postinst" ||
  fail "the companion's user unit is not enabled on installation"
dpkg-deb -f "$(deb xdg-homeplaces)" Depends | grep -q 'libsystemd0' ||
  fail "xdg-homeplaces does not depend on libsystemd0"
dpkg-deb -f "$(deb scripthost)" Depends | grep -q 'libperl5' || fail "scripthost does not depend on libperl"
[ "$(dpkg-deb -f "$(deb scripthost)" Section)" = interpreters ] || fail "scripthost's section"
# [ is test under its other name, not a second copy.
dpkg-deb -c "$(deb brindle-test)" | grep -q ' \./usr/libexec/brindle/\[ -> test$' ||
  fail "[ is not a link to test"

# Architecture-independent interfaces may serve another architecture's packages; scripthost's
# compiled Perl modules must be of its own.
for p in xdg-homeplaces brindle-test; do
  [ "$(dpkg-deb -f "$(deb "$p")" Multi-Arch)" = foreign ] || fail "$p is not Multi-Arch: foreign"
done
case $(dpkg-deb -f "$(deb scripthost)" Multi-Arch) in
  "" | no) ;;
  *) fail "scripthost is Multi-Arch: $(dpkg-deb -f "$(deb scripthost)" Multi-Arch)" ;;
esac
# The C++ runtime linked into every program: the source and version of the installed package
# of its static library.
runtime=$(dpkg-query -S "$(realpath -s "$("${CXX:-g++}" -print-file-name=libstdc++.a)")" | sed 's/: .*//')
runtime_source=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' "$runtime")
for p in xdg-homeplaces brindle-test scripthost; do
  built_using=$(dpkg-deb -f "$(deb "$p")" Static-Built-Using)
  [[ ", $built_using, " == *", $runtime_source, "* ]] ||
    fail "$p: Static-Built-Using is \"$built_using\", not naming $runtime_source"
  [ -z "$(dpkg-deb -f "$(deb "$p-dbgsym")" Static-Built-Using)" ] ||
    fail "$p-dbgsym has a Static-Built-Using field"
done

# The programs: stripped, with the distribution's stack protector and fortified functions
# (scripthost's one function has no local buffer, so nothing of it needs the protector).
unpacked="$work/unpacked"
rm -rf "$unpacked"
for p in xdg-homeplaces brindle-test scripthost; do dpkg-deb -x "$(deb "$p")" "$unpacked"; done
for program in usr/bin/xdg-homeplaces-update usr/bin/xdg-homeplaces-dir usr/libexec/brindle/test \
    usr/bin/scripthost; do
  readelf -S "$unpacked/$program" | grep -qE '\.symtab|\.debug_info' && fail "$program is not stripped"
done
for program in usr/bin/xdg-homeplaces-update usr/bin/xdg-homeplaces-dir usr/libexec/brindle/test; do
  readelf --dyn-syms -W "$unpacked/$program" | grep -q '__stack_chk_fail' ||
    fail "$program has no stack protector"
done
readelf --dyn-syms -W "$unpacked/usr/bin/xdg-homeplaces-update" | grep -qE '__[a-z]+_chk@' ||
  fail "xdg-homeplaces-update calls no fortified function"
rm -rf "$unpacked"

# The build fails on any tag that is neither overridden nor accepted by the gate.
grep '^accepted on ' "$work.log"
[ "$failures" -eq 0 ] && echo "source and three binary packages, as they should be; lintian: no" \
  "tag but those its gate accepts"
exit $((failures > 0))
