#!/usr/bin/env bash
# Makes sure the packages the build and the tests need are present.
set -eu
packages=(g++ clang clang-format clang-tidy cmake ninja-build make gettext locales libnss-wrapper
  libgtest-dev libperl-dev valgrind strace libclang-rt-14-dev
  desktop-file-utils dpkg-dev groff-base man-db icu-devtools systemd)
# `make bench` also needs the micro-benchmark library and the timing tools.
[ "${1:-}" = bench ] && packages+=(libbenchmark-dev hyperfine time)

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
