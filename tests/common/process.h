// SPDX-License-Identifier: MIT
#pragma once
// Runs a program as a child process with a fully controlled environment.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct run_request {
    std::string program;                   // path of the executable
    std::vector<std::string> arguments;    // argv[1..]; argv[0] is argv0 or program
    std::optional<std::string> argv0;      // override of argv[0]
    bool empty_argument_vector = false;    // exec with argc == 0
    std::vector<std::string> environment;  // the whole environment, NAME=value
    std::string standard_input;            // written to the child's stdin, then closed
    std::string working_directory;         // empty: inherit
    // Runs in the child just before exec, once SIGPIPE, which the harness ignores, is back at
    // its default action and no signal is blocked.
    std::function<void()> in_child;
};

struct run_result {
    int exit_status = -1;  // valid when !signalled
    bool signalled = false;
    int signal = 0;
    std::string out;
    std::string err;
};

run_result run(const run_request& request);

// The environment a sandboxed run starts from: PATH and LC_ALL=C only, each NAME=value of
// `settings` replacing the entry of that name or added after them.
std::vector<std::string> minimal_environment(std::initializer_list<std::string> settings = {});

}  // namespace testing_support
