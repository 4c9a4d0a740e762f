// SPDX-License-Identifier: MIT
#include "test_bus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

namespace companion_testing {

std::string dbus_daemon_program() {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string directory; std::getline(directories, directory, ':');) {
        std::string candidate = directory + "/dbus-daemon";
        if (!directory.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

void start_test_bus(test_bus& bus) {
    const std::string program = dbus_daemon_program();
    ASSERT_FALSE(program.empty());
    bus.started_marker = bus.dir / "service-started";
    // Started on demand, the service would only leave a mark.
    testing_support::write_file(bus.dir / "start-service",
                                "#!/bin/sh\necho started >>'" + bus.started_marker + "'\n", 0755);
    testing_support::write_file(bus.dir / "services/org.freedesktop.Notifications.service",
                                "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=" +
                                    (bus.dir / "start-service") + "\n");
    testing_support::write_file(
        bus.dir / "bus.conf",
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:path=" +
            (bus.dir / "bus") +
            "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <servicedir>" +
            (bus.dir / "services") +
            "</servicedir>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");
    start_child(bus.daemon,
                {program, "--config-file=" + (bus.dir / "bus.conf"), "--nofork", "--nopidfile",
                 "--print-address=1"},
                {"PATH=/usr/bin:/bin"});
    const std::optional<std::string> address = read_line(bus.daemon);
    ASSERT_TRUE(address.has_value()) << "dbus-daemon did not start";
    bus.address = *address;
}

void stop_test_bus(test_bus& bus) {
    stop_child(bus.daemon);
}

void kill_test_bus(test_bus& bus) {
    stop_child(bus.daemon, SIGKILL);
}

bool service_was_started(const test_bus& bus) {
    return testing_support::exists(bus.started_marker);
}

}  // namespace companion_testing
