// SPDX-License-Identifier: MIT
#pragma once
// A black-box run as a row of a table: the account before it, the arguments, and what the run
// prints and leaves behind. Text in a row names the sandbox's own paths as {home}, {config}
// (the configuration directory, with its slash) and {dir} (the sandbox itself).

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/named_cases.h"
#include "common/process.h"
#include "sandbox_home.h"

namespace updater_testing {

// Shows a case by its name in the tests' listing.
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

struct run_case {
    const char* name = "";
    std::string defaults = {};             // the system's defaults; none when empty
    std::optional<std::string> list = {};  // its lines after the header; no list when none
    std::function<void(sandbox_home&)> prepare = {};
    std::vector<std::string> arguments = {};
    bool bounded = false;       // run under the alarm and the memory bound
    bool unprivileged = false;  // run as the user for whom permission bits count; root only
    std::function<void()> in_child = {};  // runs in the child just before exec
    int status = 0;
    std::string out = {};
    std::string err = {};
    std::optional<std::string> list_after = {};  // its lines after the header; unchecked when none
    // What else the run must leave, and the runs that follow it.
    std::function<void(sandbox_home&)> then = {};
};

// `text` with {home}, {config} and {dir} replaced by the sandbox's paths.
std::string in_sandbox(const sandbox_home& sandbox, const std::string& text);

// Sets the account up as the case says, runs the program and checks what the case states.
void check_run_case(sandbox_home& sandbox, const run_case& c);

// Cases run in a plain sandboxed account, each file's table instantiated where it lies.
class RunCases : public testing::TestWithParam<run_case> {};

}  // namespace updater_testing
