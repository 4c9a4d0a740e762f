// SPDX-License-Identifier: MIT
#pragma once
// Runs the built scripthost as a child process with a controlled environment.

#include <string>
#include <vector>

#include "common/process.h"

namespace scripthost_tests {

inline const std::string program = SCRIPTHOST_PROGRAM;

// The minimal environment, plus what a sanitized build needs to report only real faults.
std::vector<std::string> environment();

// A run of scripthost with these arguments and input, for callers to adjust.
testing_support::run_request request(const std::vector<std::string>& arguments,
                                     const std::string& standard_input = {});

testing_support::run_result run(const std::vector<std::string>& arguments,
                                const std::string& standard_input = {});

}  // namespace scripthost_tests
