// SPDX-License-Identifier: MIT
#pragma once
// Runs code that ends the process in a forked child, so that libFuzzer can drive it input after
// input: the child's status and output come back, and so does the coverage it gathered.

#include <functional>
#include <string>

namespace fuzzing {

struct child_outcome {
    bool exited = false;  // false: ended by a signal
    int status = 0;       // the exit status, or the signal's number
    std::string out;
    std::string err;  // sanitizer reports of the child land here too
};

// The body runs with standard input on /dev/null and ends the child with exit() of its result
// unless it ends the process itself first; at-exit handlers run either way.
child_outcome run_in_child(const std::function<int()>& body);

// Aborts with the child's standard error shown unless it exited with one of the statuses.
void require_clean_exit(const child_outcome& outcome, std::initializer_list<int> statuses);

}  // namespace fuzzing
