#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one fuzz target: first over every committed seed, then on new inputs for FUZZ_SECONDS.
# Usage: run-target.sh TARGET SEED_DIR WORK_DIR [libFuzzer options...]
#
# Without FUZZ_SECONDS it is the short run of `make check`, on a fresh scratch corpus. With it
# (`make fuzz`) the scratch corpus under WORK_DIR grows from run to run. New inputs and crash
# files go to WORK_DIR only: the seeds are read, never written.
set -eu
target=$1 seeds=$2 work=$3
shift 3

if [ -n "${FUZZ_SECONDS:-}" ]; then
  seconds=$FUZZ_SECONDS
  corpus=$work/corpus
else
  seconds=5
  corpus=$work/check-corpus
  rm -rf "$corpus"
fi
mkdir -p "$corpus" "$work/artifacts"

exec "$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$@" "$corpus" "$seeds"
