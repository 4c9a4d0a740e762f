#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command with the built scripthost standing at /usr/bin/perl, in a private mount
# namespace of the command alone, so that Debian's tools written in Perl run on it.
#   tools/under-scripthost.sh BUILD_DIR COMMAND [ARGUMENT...]
set -eu
scripthost=$(cd "$1" && pwd)/scripthost/scripthost
shift
if [ ! -x "$scripthost" ]; then
  echo "under-scripthost: $scripthost is not built" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "under-scripthost: needs root, to bind-mount scripthost over /usr/bin/perl" >&2
  exit 1
fi
exec unshare --mount --propagation private \
  sh -c 'mount --bind "$0" /usr/bin/perl && exec "$@"' "$scripthost" "$@"
