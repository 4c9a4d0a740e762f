// SPDX-License-Identifier: MIT
#pragma once
// What the companion asks of the bus itself: who owns a name, a name of its own, and which
// signals it wants to hear.

#include <string>

#include "bus/session_bus.h"

namespace companion {

inline constexpr const char* bus_driver_name = "org.freedesktop.DBus";
inline constexpr const char* bus_driver_path = "/org/freedesktop/DBus";
inline constexpr const char* bus_driver_interface = "org.freedesktop.DBus";

enum class owner_state { owned, no_owner, failed };

struct name_owner {
    owner_state state = owner_state::failed;
    std::string unique_name;  // the owner's, when owned
};

// Asks who owns `name` now; a name nobody owns is never started for the question.
name_owner find_name_owner(session_bus& bus, const char* name);

enum class claim_state { claimed, held_elsewhere, failed };

// Takes `name` without queueing for it: when another connection holds it, it stays theirs.
claim_state claim_name(session_bus& bus, const char* name);

// Has the bus route the signals that `rule` matches to this connection.
bool add_match(session_bus& bus, const std::string& rule);

}  // namespace companion
