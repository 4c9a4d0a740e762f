// SPDX-License-Identifier: MIT
#pragma once
// The system calls of a run, as strace wrote them.

#include <string>
#include <vector>

namespace updater_testing {

struct traced_call {
    std::string name;
    std::string arguments;
    long result;
};

// The finished calls that strace wrote to `path`, in order.
std::vector<traced_call> read_trace(const std::string& path);

}  // namespace updater_testing
