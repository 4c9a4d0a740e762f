// SPDX-License-Identifier: MIT
#pragma once
// What the companion asks of the bus itself: who owns a name, a name of its own, and which
// signals it wants to hear.

#include <cstdint>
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

// Like find_name_owner, but a name nobody owns yet is watched for `bound_usec`: a service
// started with the session may take its name a moment after the companion looks.
name_owner await_name_owner(session_bus& bus, const char* name, std::uint64_t bound_usec);

// The rule that has the bus send the changes of `name`'s owner.
std::string owner_change_rule(const char* name);

enum class claim_state { claimed, held_elsewhere, failed };

// Takes `name` without queueing for it: when another connection holds it, it stays theirs.
claim_state claim_name(session_bus& bus, const char* name);

// Has the bus route the signals that `rule` matches to this connection.
bool add_match(session_bus& bus, const std::string& rule);

}  // namespace companion
