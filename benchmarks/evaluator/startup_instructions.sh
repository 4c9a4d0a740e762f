#!/usr/bin/env bash
# Instructions executed by `test a = a` and `test -f /etc/passwd` against a program that only
# does the same start-up, counted by callgrind; prints each ratio (the goal is at most 1.05).
# Usage: benchmarks/evaluator/startup_instructions.sh [build dir, default build/release]
set -eu
build=$(cd "${1:-build/release}" && pwd)
program="$build/bin/test"
yardstick="$build/benchmarks/evaluator/minimal_startup"
for file in "$program" "$yardstick"; do
  [ -x "$file" ] || { echo "missing $file: build the release preset first" >&2; exit 1; }
done

# The same plain environment for every run, so that only the programs differ.
instructions() {
  env -i PATH=/usr/bin:/bin LC_ALL=C valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "$@" 2>&1 >/dev/null | sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

base=$(instructions "$yardstick")
printf '%-28s %12s\n' "minimal start-up" "$base"
for expression in "a = a" "-f /etc/passwd"; do
  # shellcheck disable=SC2086 # the expression is split into operands on purpose
  count=$(instructions "$program" $expression)
  ratio=$(awk -v a="$count" -v b="$base" 'BEGIN { printf "%.3f", a / b }')
  printf '%-28s %12s  ratio %s\n' "test $expression" "$count" "$ratio"
done
