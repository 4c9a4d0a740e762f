#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian source and binary packages from a copy of the source tree with
# dpkg-buildpackage, and checks them with lintian; Debian's tools written in Perl run on the
# scripthost of BUILD_DIR.
#   tools/build-package.sh [--source] BUILD_DIR OUTPUT_DIR
# --source builds the source package alone. DEB_BUILD_OPTIONS passes through (nocheck skips
# the test suite). The source package, the .debs, the .changes and lintian's report
# (lintian.txt) end up in OUTPUT_DIR. Any tag lintian shows fails the run, down to the
# pedantic, informational and experimental ones: a tag the packages keep on purpose is
# overridden in debian/*.lintian-overrides with the reason above it, and the few that one
# release shows because another needs the opposite are accepted by tools/lintian-gate.sh.
set -eu
build_options=()
if [ "${1:-}" = --source ]; then
  build_options=(-S)
  shift
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
mkdir -p "$2"
output=$(cd "$2" && pwd)
version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")
tree="$output/brindle-$version"
under_scripthost=("$source_dir/tools/under-scripthost.sh" "$build_dir")

# Only what the source tree holds: a git checkout's files, else everything but the builds.
rm -rf "$tree" "$output"/*.deb "$output"/*.ddeb "$output"/*.changes "$output"/*.buildinfo \
  "$output"/*.dsc "$output"/*.tar.*
mkdir -p "$tree"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -C "$tree" -xf -
else
  tar -C "$source_dir" --exclude=./build -cf - . | tar -C "$tree" -xf -
fi

(cd "$tree" && "${under_scripthost[@]}" dpkg-buildpackage -us -uc "${build_options[@]}")
changes=$(ls "$output"/brindle_"$version"_*.changes)
# lintian reads the packages as the unprivileged user, as it asks, when that user can; the
# shell's own test tells.
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent)
"${as_user[@]}" sh -c 'test -r "$1" && test -r "$2"' sh "$changes" "$(dirname "$changes")" ||
  as_user=()
status=0
"${under_scripthost[@]}" "${as_user[@]}" lintian --pedantic --display-info --display-experimental \
  --info --fail-on none "$changes" >"$output/lintian.txt" 2>&1 || status=$?
cat "$output/lintian.txt"
rm -rf "$tree"
[ "$status" -eq 0 ] || { echo "lintian failed (status $status)" >&2; exit 1; }
"$source_dir/tools/lintian-gate.sh" "$(. /etc/os-release && echo "$VERSION_CODENAME")" \
  "$output/lintian.txt"
