// SPDX-License-Identifier: MIT
#pragma once
// The tests' notification service on a test bus, and what it says it was asked.

#include <optional>
#include <string>
#include <vector>

#include "piped_child.h"
#include "test_bus.h"

namespace companion_testing {

// One line of the service's: its fields, unescaped.
using service_record = std::vector<std::string>;

service_record parse_record(const std::string& line);

struct test_service {
    piped_child process;
};

// Starts it with `arguments` and waits until it owns the service's name.
void start_test_service(test_service& service, const test_bus& bus,
                        const std::vector<std::string>& arguments);

// The next record, or nothing when the service ends or `also` is readable first.
std::optional<service_record> next_record(test_service& service, int also = -1);

// Ends its input, so that it leaves the bus, and gives the records it has not given yet.
std::vector<service_record> finish_service(test_service& service);

}  // namespace companion_testing
