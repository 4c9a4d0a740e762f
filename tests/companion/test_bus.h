// SPDX-License-Identifier: MIT
#pragma once
// A session bus of the test's own: a real dbus-daemon on a socket in a temporary directory,
// on which the notification service's name can be started on demand, so that a start is seen.

#include <string>

#include "common/sandbox.h"
#include "piped_child.h"

namespace companion_testing {

// The daemon's path, or empty when it is not installed.
std::string dbus_daemon_program();

struct test_bus {
    testing_support::temp_dir dir;
    piped_child daemon;
    std::string address;         // for DBUS_SESSION_BUS_ADDRESS
    std::string started_marker;  // written when the service is started on demand
};

void start_test_bus(test_bus& bus);
void stop_test_bus(test_bus& bus);
// Kills it at once, so that it says nothing more to anyone: a bus that just goes away.
void kill_test_bus(test_bus& bus);

// Whether anything had the bus start the notification service.
bool service_was_started(const test_bus& bus);

}  // namespace companion_testing
