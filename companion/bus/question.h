// SPDX-License-Identifier: MIT
#pragma once
// Asking the user through a notification with actions, and waiting for the answer: shown only
// by a service that is running and shows actions, and taken away when the bound passes.

#include <cstdint>
#include <string>

#include "bus/answer_wait.h"
#include "bus/notification.h"
#include "bus/session_bus.h"

namespace companion {

enum class question_outcome {
    answered,      // an action was chosen
    closed,        // the notification was closed unanswered
    timed_out,     // nobody answered within the bound; the notification was closed
    bus_lost,      // the bus went away while the question was open
    service_lost,  // the service left the bus while the question was open
    no_service,    // no service runs on the bus; nothing was shown
    no_actions,    // the service shows no actions; nothing was shown
    failed,        // the service did not answer as it should; nothing waits
};

struct question_result {
    question_outcome outcome = question_outcome::failed;
    std::string action;  // the chosen action's id, when answered
};

question_result ask(session_bus& bus, const notification& question,
                    std::uint64_t answer_bound_usec = default_answer_bound_usec);

}  // namespace companion
