#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the tests of a build with each of the three programs they start under valgrind memcheck,
# then names every run in which memcheck found an invalid access, a use of an uninitialised
# value or a definitely lost block.
# Usage: run.sh BUILD_DIR [--subset] [ctest options...]
#   --subset: a few cases of each program, the part that `make check` runs.
set -eu
build=$(cd "$1" && pwd)
shift

# Cases left out: under valgrind's own allocator the allocation failure cases cannot refuse
# memory, and under an address-space limit valgrind runs out first; the generated operand vectors (two thousand runs) would take a quarter of an hour,
# and the evaluator's fuzz target checks those properties; forty to fifty-five runs at once,
# each waiting for the lock, outlast the alarm that bounds every run or the wait of the last;
# started with a standard stream closed, valgrind leaves its own log open in its place.
unrunnable='AllocationFailure\.|\.RefusedMemory|^expressions\.Properties\.|^updater\.program\.ListLock\.(ConcurrentRuns|SlowDisk|LockFileThatCannotBeOpenedForWriting)|^updater\.program\.PlainRun\.ClosedStandardStreams'
subset='^updater\.program\.(CommandLine|SetOperation|PlainRun)[./]|^expressions\.(ArgumentCountRules|Diagnostics|IntegerOperands)\.|^Endings/ExitStatus\.'

select=()
if [ "${1:-}" = --subset ]; then
  shift
  select=(-R "$subset")
fi

# Some cases run the programs as another user, who must be able to log and name them too.
logs=$build/memcheck/logs
rm -rf "$logs" "$build/memcheck/names"
mkdir -p -m 1777 "$logs" "$build/memcheck/names"

status=0
BRINDLE_TEST_WRAPPER=$build/memcheck/valgrind-run \
  ctest --test-dir "$build" --output-on-failure --timeout 900 -j6 "${select[@]}" \
  -E "$unrunnable" "$@" || status=1

runs=$(find "$logs" -name '*.log' | wc -l)
faulty=$(find "$logs" -name '*.log' -size +0 | sort)
if [ -n "$faulty" ]; then
  echo "memcheck found faults in these runs:"
  for log in $faulty; do
    echo "== $log"
    head -n 40 "$log"
  done
  status=1
fi
echo "memcheck: $runs program runs, $(printf '%s' "$faulty" | grep -c . || true) with faults"
exit $status
