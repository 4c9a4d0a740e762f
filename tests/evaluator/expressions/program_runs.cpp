// SPDX-License-Identifier: MIT
#include "program_runs.h"

#include <gtest/gtest.h>

#include <utility>

namespace expressions_testing {

// Starts the built program on an operand vector, under a fixed name and with a minimal
// environment, and compares what it leaves behind. expect_outcome passes the operands and the
// child hook to run_test, labels failures with describe and checks for a signal first, since a
// killed process has no exit status worth comparing.
testing_support::run_result run_test(const std::vector<std::string>& operands,
                                     std::function<void()> in_child) {
    testing_support::run_request request;
    request.program = EVALUATOR_PROGRAM;
    request.argv0 = "test";
    request.arguments = operands;
    request.environment = testing_support::minimal_environment();
    request.in_child = std::move(in_child);
    return testing_support::run(request);
}

std::string describe(const std::vector<std::string>& operands) {
    std::string text = "test";
    // Brackets keep empty operands visible: "x" and "" give "test [x] []".
    for (const std::string& operand : operands)
        text += " [" + operand + "]";
    return text;
}

void expect_outcome(const outcome_case& expected, std::function<void()> in_child) {
    const testing_support::run_result result = run_test(expected.operands, std::move(in_child));
    SCOPED_TRACE(describe(expected.operands));
    ASSERT_FALSE(result.signalled) << "signal " << result.signal;
    EXPECT_EQ(result.exit_status, expected.status);
    // The whole text is compared, so a second line would fail too.
    EXPECT_EQ(result.err, expected.message.empty() ? "" : "test: " + expected.message + "\n");
    EXPECT_EQ(result.out, "");
}

}  // namespace expressions_testing
