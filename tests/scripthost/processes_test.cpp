// SPDX-License-Identifier: MIT
// Child processes: they inherit the script's %ENV, and forked output is neither lost nor
// doubled.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "scripthost/scripthost_run.h"

namespace {

// Sorting makes output comparable when processes write in an order the scheduler decides.
// Duplicates are kept, so a line written twice still shows as a difference. The tests here run
// scripts that start children, and compare what parent and children wrote to the same standard
// output.
std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(Processes, EnvironmentChangesReachChildren) {
    // The child is scripthost again, started without a shell.
    const char* code = R"(
        $ENV{ADDED} = 'new';
        $ENV{CHANGED} = 'changed';
        delete $ENV{REMOVED};
        open(my $child, '-|', $^X, '-e',
             'print join(",", map { defined $ENV{$_} ? "$_=$ENV{$_}" : "$_ unset" }
                                  qw(ADDED CHANGED REMOVED KEPT))') or die "open: $!";
        print <$child>;
        close($child) or die "child: $?";
    )";
    auto request = scripthost_tests::request({"-e", code});
    // Gives the script something to act on: CHANGED and REMOVED must exist beforehand for their
    // change and deletion to be visible, and KEPT shows that untouched variables still pass
    // through.
    request.environment.insert(request.environment.end(),
                               {"CHANGED=old", "REMOVED=gone", "KEPT=same"});
    const auto result = testing_support::run(request);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "ADDED=new,CHANGED=changed,REMOVED unset,KEPT=same");
}

// "parent start" may still be in the buffer when the first child is forked. Were it not flushed
// before the fork, each child would inherit a copy and write it on exit, up to nine times in all.
// Each child exits with its own number, and $? >> 8 recovers it from the wait status: 3 arrives as
// 768.
TEST(Processes, ForkAndWaitpidKeepEveryLineOnce) {
    // Output is left buffered on purpose: nothing may be lost or written twice.
    const char* code = R"(
        $| = 0;
        print "parent start\n";
        my %number;
        for my $n (1 .. 8) {
            my $pid = fork() // die "fork: $!";
            if ($pid == 0) { print "child $n\n"; exit $n; }
            $number{$pid} = $n;
        }
        while ((my $pid = waitpid(-1, 0)) > 0) {
            print "reaped $number{$pid} status ", $? >> 8, "\n";
        }
        print "parent end\n";
    )";
    const auto result = scripthost_tests::run({"-e", code});
    EXPECT_EQ(result.exit_status, 0) << result.err;

    // Two lines from the parent's start and end and two for each of the eight children make 18.
    // Pairing each number with the same status also shows that no child's status is mixed up with
    // another's.
    std::vector<std::string> expected = {"parent start", "parent end"};
    for (int n = 1; n <= 8; ++n) {
        expected.push_back("child " + std::to_string(n));
        expected.push_back("reaped " + std::to_string(n) + " status " + std::to_string(n));
    }
    std::sort(expected.begin(), expected.end());
    // Comparing the whole sorted list catches lost, doubled and broken lines alike; the unsorted
    // output is shown on failure.
    EXPECT_EQ(sorted_lines(result.out), expected) << result.out;
}

}  // namespace
