// SPDX-License-Identifier: MIT
// Evaluation reads the argument vector in place: no allocation from start to end of evaluation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/privileges.h"
#include "common/process.h"
#include "program_runs.h"

namespace {

// Runs the counting driver as a child process and compares the number of allocations it prints
// with the expected one. The first test has the driver make one deliberate allocation, so that the
// zeros demanded by the second test mean something. The second walks a table of operand lists and
// checks the count, the exit status and an empty error stream for each.
testing_support::run_result run_counting(const std::vector<std::string>& operands,
                                         bool self_check = false) {
    testing_support::run_request request;
    request.program = COUNTING_DRIVER;
    request.argv0 = "test";
    request.arguments = operands;
    request.environment = testing_support::minimal_environment();
    if (self_check)
        request.environment.emplace_back("COUNTING_SELF_CHECK=1");
    return testing_support::run(request);
}

TEST(AllocationFree, CounterSeesCallsInsideTheWindow) {
    // The lone operand "x" is true, hence status 0, and the one call counted is the driver's own
    // malloc(1).
    const testing_support::run_result result = run_counting({"x"}, true);
    EXPECT_EQ(result.out, "allocations 1\n");
    EXPECT_EQ(result.exit_status, 0);
}

TEST(AllocationFree, SuccessfulEvaluationsAllocateNothing) {
    // Far beyond any machine integer, so the numeric cases below show that huge operands are
    // compared without heap storage.
    const std::string big(100000, '9');
    std::vector<std::string> nested;
    // Each level opens a parenthesis that closes only at the end: 50 * 5 words, "y" and 50 closers
    // make 301 operands.
    for (int level = 0; level < 50; ++level)
        nested.insert(nested.end(), {"(", "x", "-a", "x", "-a"});
    nested.emplace_back("y");
    nested.insert(nested.end(), 50, ")");
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{}, 1},
        {{"x"}, 0},
        {{"a", "=", "a"}, 0},
        {{"a", "!=", "a"}, 1},
        {{"-d", "/"}, 0},
        {{"-f", "/"}, 1},
        {{"-h", "/"}, 1},
        {{"-r", "/"}, 0},
        {{"-w", "/no/such/path"}, 1},
        {{"-x", "/"}, 0},
        {{"-O", "/"}, testing_support::running_as_root() ? 0 : 1},
        {{"-G", "/no/such/path"}, 1},
        {{"-N", "/no/such/path"}, 1},
        {{"-s", "/"}, 0},
        {{"-t", "1"}, 1},
        {{"-t", std::string(40, '1')}, 1},
        {{"/", "-ef", "/"}, 0},
        {{"/", "-nt", "/no/such/path"}, 0},
        {{"/", "-ot", "/"}, 1},
        {{"-l", "abc", "-gt", "-l", "ab"}, 0},
        {{big, "-eq", " " + big + " "}, 0},
        {{"-" + big, "-lt", big}, 0},
        {{"!", "(", "x", "-a", "", ")", "-o", "1", "-ge", "2"}, 0},
        {nested, 0},
    };
    for (const auto& [operands, status] : cases) {
        const testing_support::run_result result = run_counting(operands);
        // The huge operands would flood the failure message, so the trace is cut to 200
        // characters.
        SCOPED_TRACE(expressions_testing::describe(operands).substr(0, 200));
        EXPECT_EQ(result.out, "allocations 0\n");
        EXPECT_EQ(result.exit_status, status);
        EXPECT_EQ(result.err, "");
    }
}

}  // namespace
