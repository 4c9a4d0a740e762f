// SPDX-License-Identifier: MIT
#pragma once
// The companion's place on the session bus: its connection, and the name that only one
// companion of a session holds at a time, so that a second start shows nothing.

#include <cstdint>

#include "bus/session_bus.h"

namespace companion {

inline constexpr const char* companion_bus_name = "org.brindle.HomeplacesAsk";

enum class session_state {
    ready,            // connected, and the name is this companion's until it ends
    no_bus,           // the session has no bus to reach
    already_running,  // another companion of this session holds the name
    failed,
};

struct companion_session {
    session_state state = session_state::failed;
    session_bus bus;
};

companion_session start_companion_session(std::uint64_t call_bound_usec = default_call_bound_usec);

}  // namespace companion
