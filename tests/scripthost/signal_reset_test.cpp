// SPDX-License-Identifier: MIT
// Before teardown, signals caught through the interpreter go back to their default action;
// ignored ones stay ignored.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "common/named_cases.h"
#include "scripthost/scripthost_run.h"

namespace {

// gtest finds it through the case type's namespace.
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

struct teardown_signal {
    const char* name;
    const char* setup;  // run in the script's body
    const char* sent;   // signals the object destroyed at global destruction sends itself
    int killed_by;      // 0: the process survives and exits 0
    const char* out;
};

const teardown_signal cases[] = {
    {"caught_usr1_kills", "$SIG{USR1} = \\&caught;", "USR1", SIGUSR1, "caught USR1\nbody done\n"},
    {"caught_term_kills", "$SIG{TERM} = \\&caught;", "TERM", SIGTERM, "caught TERM\nbody done\n"},
    {"ignored_usr2_survives", "$SIG{USR2} = 'IGNORE';", "USR2", 0, "body done\nsent USR2\n"},
    {"ignored_stays_while_caught_resets", "$SIG{USR2} = 'IGNORE'; $SIG{USR1} = \\&caught;",
     "USR2 USR1", SIGUSR1, "caught USR1\nbody done\nsent USR2\n"},
    // POSIX::sigaction installs libperl's other dispatchers, the three-argument one for SA_SIGINFO.
    {"posix_action_usr1_kills",
     "use POSIX (); POSIX::sigaction(POSIX::SIGUSR1, POSIX::SigAction->new(\\&caught)) or die;",
     "USR1", SIGUSR1, "caught USR1\nbody done\n"},
    {"posix_safe_action_usr1_kills",
     "use POSIX (); my $action = POSIX::SigAction->new(\\&caught); $action->safe(1);"
     " POSIX::sigaction(POSIX::SIGUSR1, $action) or die;",
     "USR1", SIGUSR1, "caught USR1\nbody done\n"},
    {"posix_siginfo_action_term_kills",
     "use POSIX (); POSIX::sigaction(POSIX::SIGTERM, POSIX::SigAction->new(\\&caught,"
     " POSIX::SigSet->new, POSIX::SA_SIGINFO)) or die;",
     "TERM", SIGTERM, "caught TERM\nbody done\n"},
    {"posix_safe_siginfo_action_usr1_kills",
     "use POSIX (); my $action = POSIX::SigAction->new(\\&caught, POSIX::SigSet->new,"
     " POSIX::SA_SIGINFO); $action->safe(1); POSIX::sigaction(POSIX::SIGUSR1, $action) or die;",
     "USR1", SIGUSR1, "caught USR1\nbody done\n"},
};

class SignalReset : public testing::TestWithParam<teardown_signal> {};

TEST_P(SignalReset, HappensBeforeGlobalDestruction) {
    const teardown_signal& c = GetParam();
    // The body proves that a caught signal reaches its handler while the script runs.
    const std::string code = std::string(R"(
        $| = 1;
        sub caught { print "caught $_[0]\n" }
        package Guard;
        sub DESTROY {
            print STDERR "phase ${^GLOBAL_PHASE}\n";
            for my $signal (split ' ', $_[0]{sent}) { kill $signal => $$; print "sent $signal\n" }
        }
        package main;
        )") + c.setup + R"(
        kill $_ => $$ for grep { ref $SIG{$_} } qw(USR1 TERM);
        our $guard = bless { sent => ')" +
                             c.sent + R"(' }, 'Guard';
        print "body done\n";
    )";
    const auto result = scripthost_tests::run({"-e", code});
    if (c.killed_by != 0) {
        EXPECT_TRUE(result.signalled) << "exit status " << result.exit_status;
        EXPECT_EQ(result.signal, c.killed_by);
    } else {
        EXPECT_FALSE(result.signalled) << "signal " << result.signal;
        EXPECT_EQ(result.exit_status, 0);
    }
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "phase DESTRUCT\n");
}

// Signals the script leaves alone keep the action the program was started with.
TEST(UntouchedSignals, SigpipeEndsAScriptWritingToAPipeWithoutReader) {
    const auto result = scripthost_tests::run(
        {"-e",
         R"(pipe(my $in, my $out) or die; close $in; syswrite($out, "x"); print "survived\n")"});
    EXPECT_TRUE(result.signalled) << "exit status " << result.exit_status;
    EXPECT_EQ(result.signal, SIGPIPE);
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalReset, testing::ValuesIn(cases),
                         testing_support::case_name());

}  // namespace
