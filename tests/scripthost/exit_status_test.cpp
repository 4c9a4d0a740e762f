// SPDX-License-Identifier: MIT
// The exit status is the interpreter's, however the script ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/named_cases.h"
#include "scripthost/scripthost_run.h"

namespace {

// gtest finds it through the case type's namespace.
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

struct ending {
    const char* name;
    const char* code;
    int status;
    const char* out;
    const char* err_contains;
};

const ending endings[] = {
    {"runs_to_the_end", R"(print "done\n")", 0, "done\n", ""},
    {"exit_with_status", R"(print "before\n"; exit 7; print "after\n")", 7, "before\n", ""},
    {"die", R"($! = 0; $? = 0; die "boom\n")", 255, "", "boom\n"},
    {"die_with_errno", R"($! = 5; die "io\n")", 5, "", "io\n"},
    {"syntax_error_is_not_run", R"(print "ran\n"; 1 +;)", 255, "", "syntax error"},
    {"exit_during_compilation", R"(BEGIN { exit 6 } print "ran\n")", 6, "", ""},
    {"end_block_sets_status", R"(END { $? = 4 } print "body\n")", 4, "body\n", ""},
    {"end_block_changes_exit_status", R"(END { $? += 1 } exit 3)", 4, "", ""},
    {"end_block_after_die", R"(END { print "end\n" } $! = 0; $? = 0; die "boom\n")", 255, "end\n",
     "boom\n"},
    // Nothing between the run and the END blocks may leave an error number for die to take.
    {"die_in_end_block", R"(END { die "late\n" } $! = 0; $? = 0; print "body\n")", 255, "body\n",
     "late\n"},
    // A failed parse still tears the interpreter down, and END blocks compiled so far run then.
    {"end_block_after_syntax_error", R"(END { print "end\n" } print "body\n"; 1 +;)", 255, "end\n",
     "syntax error"},
};

class ExitStatus : public testing::TestWithParam<ending> {};

TEST_P(ExitStatus, IsTheInterpreters) {
    const ending& e = GetParam();
    const auto result = scripthost_tests::run({"-e", e.code});
    ASSERT_FALSE(result.signalled) << result.err;
    EXPECT_EQ(result.exit_status, e.status) << result.err;
    EXPECT_EQ(result.out, e.out);
    EXPECT_NE(result.err.find(e.err_contains), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Endings, ExitStatus, testing::ValuesIn(endings),
                         testing_support::case_name());

}  // namespace
