#include <gtest/gtest.h>

#include <csignal>

#include "driver_run.h"

namespace {

using support_tests::run_driver;

struct name_case {
    const char* argv0;
    const char* name;        // what diagnostics begin with
    const char* short_name;  // program_invocation_short_name afterwards
};

TEST(ProgramName, StripsOnlyABuildTreeLibsDirectory) {
    const name_case cases[] = {
        {"/usr/bin/test", "/usr/bin/test", "test"},
        {"test", "test", "test"},
        {"src/.libs/lt-test", "test", "test"},
        {"src/.libs/test", "test", "test"},
        {"/.libs/lt-test", "test", "test"},
        {"x/.libs/lt-", "", ""},
        // Only 6 characters before the base name: too short to hold "/.libs/".
        {".libs/lt-test", ".libs/lt-test", "lt-test"},
        {"lt-test", "lt-test", "lt-test"},
        {"src/libs/lt-test", "src/libs/lt-test", "lt-test"},
        {"src.libs/lt-test", "src.libs/lt-test", "lt-test"},
        {"src/.libs/sub/lt-test", "src/.libs/sub/lt-test", "lt-test"},
        {"src/.libs/xlt-test", "xlt-test", "xlt-test"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.argv0);
        const auto result = run_driver({"names"}, {}, c.argv0);
        EXPECT_EQ(0, result.exit_status);
        EXPECT_EQ(std::string(c.name) + "\n" + c.short_name + "\n", result.out);
        EXPECT_EQ(std::string(c.name) + ": extra argument 'x'\n", result.err);
    }
}

void expect_null_name_abort(const testing_support::run_result& result) {
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(SIGABRT, result.signal);
    EXPECT_EQ("A NULL argv[0] was passed through an exec system call.\n", result.err);
    EXPECT_EQ(55U, result.err.size());
    EXPECT_EQ("", result.out);
}

TEST(ProgramName, NullNameAbortsWithTheFixedMessage) {
    expect_null_name_abort(run_driver({"null-name"}));
}

TEST(ProgramName, EmptyArgumentVector) {
    testing_support::run_request request;
    request.program = SUPPORT_DRIVER;
    request.empty_argument_vector = true;
    request.environment = testing_support::minimal_environment();
    const auto result = testing_support::run(request);
    // Linux 5.18 and later hand a program started this way an empty argv[0] instead of none.
    if (!result.signalled) {
        EXPECT_EQ(0, result.exit_status);
        EXPECT_EQ("", result.err);
        GTEST_SKIP() << "the kernel supplied an argv[0]";
    }
    expect_null_name_abort(result);
}

}  // namespace
