// SPDX-License-Identifier: MIT
#pragma once
// Handling what the bus sends until a filter has seen what it waits for, within a bound.

#include <systemd/sd-bus.h>

#include <cstdint>

#include "bus/session_bus.h"

namespace companion {

enum class wait_end {
    seen,       // the filter saw what it waits for
    timed_out,  // the bound passed first
    bus_lost,   // the connection to the bus ended
    failed,
};

// `filter` is called for every message the bus brings and sets `*seen` when it has what it
// waits for.
wait_end process_until(session_bus& bus, sd_bus_message_handler_t filter, void* data,
                       const bool* seen, std::uint64_t bound_usec);

}  // namespace companion
