#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed systemd user unit, checked by systemd-analyze verify, which must say nothing.
# The unit names the program where it is installed, so the check reads a copy that names the
# staged program instead, with the staged manual pages for its documentation.
#   user_unit_test.sh STAGE UNIT_PATH PROGRAM_PATH MAN_DIR   (paths as installed)
set -eu
stage=$1 unit=$2 program=$3 man_dir=$4
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
grep -qx "ExecStart=$program" "$stage$unit" || { echo "the unit does not run $program"; exit 1; }
sed "s|^ExecStart=$program\$|ExecStart=$stage$program|" "$stage$unit" >"$copy/${unit##*/}"
MANPATH="$stage$man_dir" systemd-analyze verify "$copy/${unit##*/}" 2>&1
