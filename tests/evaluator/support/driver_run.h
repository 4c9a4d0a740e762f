// SPDX-License-Identifier: MIT
#pragma once
// Runs the support driver under the name "drv" in the minimal environment and `settings`.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/process.h"

namespace support_tests {

inline testing_support::run_result run_driver(std::vector<std::string> arguments,
                                              std::function<void()> in_child = {},
                                              std::string argv0 = "drv",
                                              std::initializer_list<std::string> settings = {}) {
    testing_support::run_request request;
    request.program = SUPPORT_DRIVER;
    request.argv0 = std::move(argv0);
    request.arguments = std::move(arguments);
    request.environment = testing_support::minimal_environment(settings);
    request.in_child = std::move(in_child);
    return testing_support::run(request);
}

}  // namespace support_tests
