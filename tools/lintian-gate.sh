#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads what lintian printed for the packages on a Debian release and fails on every tag but
# the few below, which one release shows because another needs the opposite.
#   tools/lintian-gate.sh RELEASE LINTIAN_OUTPUT
set -eu
release=$1
output=$2

# "RELEASES|PATTERN": the releases (comma-separated codenames) and a shell pattern over the
# tag with its context, as lintian prints it after the package's name.
accepted=(
  # Standards-Version 4.7.2 is the current policy, which bookworm's lintian does not know yet.
  "bookworm|newer-standards-version 4.7.2 (current is 4.6.2)"
  # 4.7.2 is also the newest that trixie's lintian knows, while sid's knows later ones.
  "sid|out-of-date-standards-version 4.7.2 (released 2025-02-27) (current is *)"
  # Compat 14 is not yet stable in bookworm's debhelper.
  "sid|package-uses-old-debhelper-compat-version 13"
  # Without them, bookworm's dpkg assumes that the build needs root, and bookworm's lintian
  # asks for the Priority of the packages.
  "sid|redundant-rules-requires-root-no-field \[debian/control:*\]"
  "sid|redundant-priority-optional-field \[debian/control:*\]"
  # Newer lintian knows the field that bookworm's reports as unknown: the override that
  # bookworm needs is unused there.
  "trixie,sid|unused-override unknown-field Static-Built-Using *"
)

shown=0 refused=0
while IFS= read -r line; do
  # A tag's line starts with its type: error, warning, info, pedantic or experimental.
  case $line in [EWIPX]:\ *) ;; *) continue ;; esac
  shown=$((shown + 1))
  tag=${line#?: }
  tag=${tag#*: }
  verdict=refused
  for entry in "${accepted[@]}"; do
    releases=${entry%%|*}
    [[ ",$releases," == *",$release,"* ]] || continue
    # shellcheck disable=SC2053
    if [[ $tag == ${entry#*|} ]]; then
      verdict=accepted
      break
    fi
  done
  echo "$verdict on $release: $line"
  [ "$verdict" = accepted ] || refused=$((refused + 1))
done <"$output"
if [ "$refused" -ne 0 ]; then
  echo "lintian on $release: $refused of its $shown tags are not accepted" >&2
  exit 1
fi
echo "lintian on $release: $shown tags, each accepted for the reason the gate gives"
