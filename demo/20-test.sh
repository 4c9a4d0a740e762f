#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A few `test` expressions with their exit statuses, and one diagnostic.
set -u
program="$1/bin/test"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "data" > "$scratch/notes"

echo "== test: conditional expressions (0 true, 1 false, 2 error)"
show() {
  printf '$ test'
  printf ' %q' "$@"
  printf '\n'
  (exec -a test "$program" "$@") 2>&1
  echo "  -> status $?"
}
show -f "$scratch/notes" -a -s "$scratch/notes"
show -d "$scratch/notes"
show 123456789012345678901234567890 -gt 123456789012345678901234567889
show -l "héllo" -eq 6
show ! "(" abc = abd ")" -a -n x
show 5 -gt x
