#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes sure the packages the build and the tests need are present. The build's own list is
# debian/control's Build-Depends; added here are only the tools of `make check` and `make
# package` that the package's build does not run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

# The Build-Depends field, one package a line: the first of alternatives, without versions,
# architectures, architecture qualifiers (:native) or build profiles; debhelper-compat is
# provided by debhelper.
build_depends() {
  sed -n '/^Build-Depends:/,/^[^ ]/{/^Build-Depends:/s/^Build-Depends://p;/^ /p}' \
    "$here/../debian/control" | tr ',' '\n' | sed 's/|.*//; s/([^)]*)//g; s/\[[^]]*\]//g; s/<[^>]*>//g' |
    tr -d ' \t' | sed '/^$/d; s/:[a-z0-9]*$//; s/^debhelper-compat$/debhelper/'
}
mapfile -t packages < <(build_depends)
# build-essential for the C++ compiler, which the Build-Depends leave to it; clang and its
# runtime for the fuzz targets, valgrind for memcheck, make for this Makefile,
# dpkg-dev and lintian for building and checking the packages, mmdebstrap and iproute2 (the
# offline builds' loopback) for package-test, clang-format and clang-tidy for the style checks
# of CI.
packages+=(build-essential make clang libclang-rt-14-dev valgrind dpkg-dev lintian mmdebstrap
  iproute2 clang-format clang-tidy)
# `make bench` also needs the micro-benchmark library, the timing tools and strace.
[ "${1:-}" = bench ] && packages+=(libbenchmark-dev hyperfine time strace)
# `make screenshot` draws the companion's notification: an X server without a screen, a session
# bus, a notification server with a font, and ImageMagick to take the picture.
[ "${1:-}" = screenshot ] && packages+=(xvfb dbus-daemon dbus-bin dunst fonts-dejavu-core imagemagick)
# The README's list: tools/ensure-packages.sh --list
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "Missing build packages; install them with:" >&2
  echo "sudo apt-get install ${missing[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
