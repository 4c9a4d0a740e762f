// SPDX-License-Identifier: MIT
#pragma once
// Runs the built `test` on operand vectors and checks its outcome.

#include <functional>
#include <string>
#include <vector>

#include "common/process.h"

namespace expressions_testing {

struct outcome_case {
    std::vector<std::string> operands;
    int status;
    std::string message;  // the diagnostic without "test: " and newline; empty: nothing on stderr
};

// Runs `test` as argv0 "test" in the C locale.
testing_support::run_result run_test(const std::vector<std::string>& operands,
                                     std::function<void()> in_child = {});

// Status, the exact standard error line, and an empty standard output.
void expect_outcome(const outcome_case& expected, std::function<void()> in_child = {});

// Readable operand vector for failure messages.
std::string describe(const std::vector<std::string>& operands);

}  // namespace expressions_testing
