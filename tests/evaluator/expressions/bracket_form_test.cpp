// SPDX-License-Identifier: MIT
// Invoked as "[", the program wants "]" as its last operand; under any other name "]" is a word.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/process.h"
#include "common/sandbox.h"
#include "program_runs.h"

namespace {

// Runs the evaluator under chosen argv[0] names and checks how a closing "]" is treated. Each
// table row gives the operands, the exit status and the message expected, and one helper starts a
// child per row and compares all its output. The first test uses the bracket program under its own
// path; the second gives the ordinary evaluator different names, so that only argv[0] can explain
// the change in behaviour.
struct bracket_case {
    std::vector<std::string> operands;
    int status;
    std::string message;  // without the program name and ": "; empty: nothing on stderr
};

void expect_as(const std::string& program, const std::string& argv0,
               const std::vector<bracket_case>& cases) {
    for (const bracket_case& each : cases) {
        testing_support::run_request request;
        request.program = program;
        request.argv0 = argv0;
        request.arguments = each.operands;
        request.environment = testing_support::minimal_environment();
        const testing_support::run_result result = testing_support::run(request);
        SCOPED_TRACE(argv0 + " " + expressions_testing::describe(each.operands));
        // A fatal failure leaves this helper at once, so the remaining rows of the table are not
        // run.
        ASSERT_FALSE(result.signalled) << "signal " << result.signal;
        EXPECT_EQ(result.exit_status, each.status);
        // Messages start with argv[0] in full: "/x/y/[" without its bracket prints "/x/y/[:
        // missing ']'".
        EXPECT_EQ(result.err, each.message.empty() ? "" : argv0 + ": " + each.message + "\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST(BracketForm, ClosingBracketIsRequiredAndRemoved) {
    testing_support::temp_dir directory;
    const std::string file = directory / "x";
    testing_support::write_file(file, "");
    // A lone "]" is removed and leaves an empty expression, status 1, while "]" "]" leaves one
    // non-empty word, status 0. With no operands at all there is nothing to remove, which is an
    // error.
    expect_as(BRACKET_PROGRAM, BRACKET_PROGRAM,
              {
                  {{"a", "=", "a", "]"}, 0, ""},
                  {{"a", "=", "b", "]"}, 1, ""},
                  {{"-f", file, "]"}, 0, ""},
                  {{"-f", directory / "missing", "]"}, 1, ""},
                  {{"(", "x", "-a", "", ")", "]"}, 1, ""},
                  {{"]"}, 1, ""},
                  {{"]", "]"}, 0, ""},
                  {{}, 2, "missing ']'"},
                  {{"a"}, 2, "missing ']'"},
                  {{"a", "=", "a"}, 2, "missing ']'"},
                  {{"a", "]", "x"}, 2, "missing ']'"},
                  {{"a", "]]"}, 2, "missing ']'"},
                  // Only the last "]" closes; the expression sees the rest as test would.
                  {{"x", "y", "]"}, 2, "missing argument after 'y'"},
                  {{"a", "=", "a", "]", "]"}, 2, "extra argument ']'"},
              });
}

TEST(BracketForm, OnlyTheBaseNameCounts) {
    expect_as(EVALUATOR_PROGRAM, "/x/y/[",
              {
                  {{"a", "=", "a", "]"}, 0, ""},
                  {{"a", "=", "a"}, 2, "missing ']'"},
              });
    // Here "]" stays in the expression: alone it is a non-empty string and true, and in "a = ]" it
    // is the right-hand side, which differs from "a".
    expect_as(EVALUATOR_PROGRAM, "test",
              {
                  {{"]"}, 0, ""},
                  {{"a", "]"}, 2, "missing argument after ']'"},
                  {{"a", "=", "a", "]"}, 2, "extra argument ']'"},
                  {{"a", "=", "]"}, 1, ""},
              });
    // These names contain a bracket, but their base names are "[[", "test" and "x[", so no closing
    // bracket is wanted.
    for (const char* other : {"[[", "/x/[/test", "x["}) {
        expect_as(EVALUATOR_PROGRAM, other, {{{"a", "=", "a"}, 0, ""}});
    }
}

}  // namespace
