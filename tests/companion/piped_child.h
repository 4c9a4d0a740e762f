// SPDX-License-Identifier: MIT
#pragma once
// A program the tests run beside them, talked to line by line through its stdin and stdout.

#include <sys/types.h>

#include <csignal>

#include <optional>
#include <string>
#include <vector>

namespace companion_testing {

struct piped_child {
    pid_t pid = -1;
    int input = -1;   // its stdin, -1 once closed
    int output = -1;  // its stdout
    std::string pending;

    piped_child() = default;
    ~piped_child();
    piped_child(const piped_child&) = delete;
    piped_child& operator=(const piped_child&) = delete;
};

// argv[0] is the program's path; the environment is `environment` alone.
void start_child(piped_child& child, const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment);

// The next line the child writes, without its newline; nothing once its output ends, or once
// `also`, when given, becomes readable first.
std::optional<std::string> read_line(piped_child& child, int also = -1);

void write_line(piped_child& child, const std::string& line);
void close_input(piped_child& child);

// Every further line up to the end of its output, then its exit status.
std::vector<std::string> read_to_end(piped_child& child);
int wait_for_exit(piped_child& child);

// Ends it with `signal` (SIGTERM unless said), if it still runs.
void stop_child(piped_child& child, int signal = SIGTERM);

}  // namespace companion_testing
