// SPDX-License-Identifier: MIT
#pragma once
// Waiting for the user's answer to a notification: the action chosen, or the notification
// closed, as its service says in signals of its own for that notification's id.

#include <cstdint>
#include <string>

#include "bus/notification_service.h"
#include "bus/session_bus.h"

namespace companion {

// Ten minutes: a user away from the desk is asked again at the next login.
inline constexpr std::uint64_t default_answer_bound_usec = 600'000'000;

enum class answer_kind {
    action,        // the user chose an action
    closed,        // the notification went without one
    timed_out,     // the bound passed first
    bus_lost,      // the connection to the bus ended
    service_lost,  // the service's owner left the bus, or gave the name up
    failed,
};

struct answer {
    answer_kind kind = answer_kind::failed;
    std::string action;              // its id, for an action
    std::uint32_t close_reason = 0;  // as NotificationClosed gives it, when closed
};

// Has the bus route to this connection the service's signals and the changes of its name's
// owner; done before the notification is shown, so that no answer goes by unseen.
bool listen_for_answers(session_bus& bus, const notification_service& service);

// Takes signals only from the service's owner and only for notification `id`, until one
// answers it or `bound_usec` passes.
answer await_answer(session_bus& bus, const notification_service& service, std::uint32_t id,
                    std::uint64_t bound_usec = default_answer_bound_usec);

}  // namespace companion
