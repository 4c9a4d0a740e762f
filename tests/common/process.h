#pragma once
// Runs a program as a child process with a fully controlled environment.

#include <functional>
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
    std::function<void()> in_child;        // runs in the child just before exec
};

struct run_result {
    int exit_status = -1;  // valid when !signalled
    bool signalled = false;
    int signal = 0;
    std::string out;
    std::string err;
};

run_result run(const run_request& request);

// The environment a sandboxed run starts from: PATH and LC_ALL=C only.
std::vector<std::string> minimal_environment();

}  // namespace testing_support
