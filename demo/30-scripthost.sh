#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripthost: a short Perl script, an XS module and an END block, then the exit status.
set -u
build=${1:-build/release}
scripthost="$build/scripthost/scripthost"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
script="$dir/hello.pl"
cat >"$script" <<'PERL'
use POSIX ();
use List::Util qw(sum);
printf "scripthost runs Perl %vd\n", $^V;
print "sum of 1..10: ", sum(1 .. 10), "\n";
print "floor(-2.5): ", POSIX::floor(-2.5), "\n";
END { print "END block sets the status to 3\n"; $? = 3 }
PERL

echo "== scripthost hello.pl"
"$scripthost" "$script"
echo "exit status: $?"
echo "== scripthost -e 'die'"
"$scripthost" -e '$! = 0; die "stopped here\n"' 2>&1
echo "exit status: $?"
