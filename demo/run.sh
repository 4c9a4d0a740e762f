#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every program's demo against the given build directory.
set -eu
build=$(cd "${1:-build/release}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for part in "$here"/[0-9]*.sh; do
  [ -e "$part" ] || continue
  bash "$part" "$build"
  echo
done
