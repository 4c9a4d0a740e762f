// SPDX-License-Identifier: MIT
#pragma once
// The desktop's notification service, as it is on the bus now: the connection that owns its
// name and what that connection says it can show. Every later call goes to that connection.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bus/session_bus.h"

namespace companion {

inline constexpr const char* notifications_name = "org.freedesktop.Notifications";
inline constexpr const char* notifications_path = "/org/freedesktop/Notifications";
inline constexpr const char* notifications_interface = "org.freedesktop.Notifications";

enum class service_state { found, no_owner, failed };

struct notification_service {
    service_state state = service_state::failed;
    std::string owner;  // the unique name of the connection that owns the service's name
    std::vector<std::string> capabilities;
};

// Looks for the service's owner, waiting up to `owner_wait_usec` for one to come, and asks it
// for its capabilities; a service nobody runs is not started.
notification_service find_notification_service(session_bus& bus, std::uint64_t owner_wait_usec = 0);

bool has_capability(const notification_service& service, std::string_view capability);

}  // namespace companion
