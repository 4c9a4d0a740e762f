// SPDX-License-Identifier: MIT
#include "bus/bus_wait.h"

#include <cerrno>
#include <chrono>

namespace companion {

namespace {

std::uint64_t now_usec() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

wait_end process_until(session_bus& bus, sd_bus_message_handler_t filter, void* data,
                       const bool* seen, std::uint64_t bound_usec) {
    if (!is_open(bus))
        return wait_end::bus_lost;
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_filter(bus.connection, &slot, filter, data) < 0)
        return wait_end::failed;
    const std::uint64_t deadline = now_usec() + bound_usec;
    wait_end end = wait_end::seen;
    while (!*seen) {
        const int r = sd_bus_process(bus.connection, nullptr);
        if (*seen)
            break;
        if (!is_open(bus)) {
            end = wait_end::bus_lost;
            break;
        }
        if (r < 0) {
            end = wait_end::failed;
            break;
        }
        if (r > 0)
            continue;
        const std::uint64_t now = now_usec();
        if (now >= deadline) {
            end = wait_end::timed_out;
            break;
        }
        const int waited = sd_bus_wait(bus.connection, deadline - now);
        if (waited < 0 && waited != -EINTR) {
            end = is_open(bus) ? wait_end::failed : wait_end::bus_lost;
            break;
        }
    }
    sd_bus_slot_unref(slot);
    return end;
}

}  // namespace companion
