// SPDX-License-Identifier: MIT
#pragma once
// The companion program run in a sandboxed account's session, answered as a test says.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sandbox_home.h"
#include "test_service.h"

namespace companion_testing {

struct companion_run {
    int status = -1;                    // the exit status, -1 when it did not exit
    std::vector<service_record> shown;  // the Notify calls the service saw
};

// Starts the companion in the account's session (with no bus when `bus_address` is empty) and,
// once it shows its first notification, runs `while_asked` and has the service send `answer`
// for it ("action {id} KEY", "closed {id} REASON"; closed unanswered when empty); gives what it
// showed up to its end. With a `wrapper`, such as strace and its options, the companion runs
// under it, in the account's environment for a traced run.
companion_run run_companion(const updater_testing::sandbox_home& account,
                            const std::string& bus_address, test_service* service,
                            const std::string& answer,
                            const std::function<void(std::uint32_t)>& while_asked = {},
                            const std::vector<std::string>& wrapper = {});

}  // namespace companion_testing
