// SPDX-License-Identifier: MIT
#include "bus/answer_wait.h"

#include <cstring>
#include <optional>

#include "bus/bus_driver.h"
#include "bus/bus_wait.h"

namespace companion {

namespace {

struct waiting {
    const std::string& owner;
    std::uint32_t id;
    std::optional<answer> found;
    bool seen = false;
};

bool from(sd_bus_message* message, const char* sender) {
    const char* actual = sd_bus_message_get_sender(message);
    return actual != nullptr && std::strcmp(actual, sender) == 0;
}

bool at_path(sd_bus_message* message, const char* path) {
    const char* actual = sd_bus_message_get_path(message);
    return actual != nullptr && std::strcmp(actual, path) == 0;
}

void take_service_signal(sd_bus_message* message, waiting& wait) {
    if (!from(message, wait.owner.c_str()) || !at_path(message, notifications_path))
        return;
    std::uint32_t id = 0;
    if (sd_bus_message_is_signal(message, notifications_interface, "ActionInvoked") > 0) {
        const char* action = nullptr;
        if (sd_bus_message_read(message, "us", &id, &action) >= 0 && id == wait.id)
            wait.found = answer{answer_kind::action, action, 0};
    } else if (sd_bus_message_is_signal(message, notifications_interface, "NotificationClosed") >
               0) {
        std::uint32_t reason = 0;
        if (sd_bus_message_read(message, "uu", &id, &reason) >= 0 && id == wait.id)
            wait.found = answer{answer_kind::closed, {}, reason};
    }
}

void take_owner_change(sd_bus_message* message, waiting& wait) {
    if (!from(message, bus_driver_name) || !at_path(message, bus_driver_path) ||
        sd_bus_message_is_signal(message, bus_driver_interface, "NameOwnerChanged") <= 0)
        return;
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &old_owner, &new_owner) < 0)
        return;
    if (std::strcmp(name, notifications_name) == 0 && wait.owner == old_owner &&
        wait.owner != new_owner)
        wait.found = answer{answer_kind::service_lost, {}, 0};
}

int take_message(sd_bus_message* message, void* data, sd_bus_error* /*error*/) {
    waiting& wait = *static_cast<waiting*>(data);
    if (!wait.found && sd_bus_message_is_signal(message, nullptr, nullptr) > 0) {
        take_service_signal(message, wait);
        if (!wait.found)
            take_owner_change(message, wait);
        wait.seen = wait.found.has_value();
    }
    sd_bus_message_rewind(message, 1);
    return 0;
}

}  // namespace

bool listen_for_answers(session_bus& bus, const notification_service& service) {
    if (service.state != service_state::found)
        return false;
    return add_match(bus, std::string("type='signal',sender='") + service.owner + "',path='" +
                              notifications_path + "',interface='" + notifications_interface +
                              "'") &&
           add_match(bus, owner_change_rule(notifications_name));
}

answer await_answer(session_bus& bus, const notification_service& service, std::uint32_t id,
                    std::uint64_t bound_usec) {
    waiting wait{service.owner, id, std::nullopt};
    switch (process_until(bus, take_message, &wait, &wait.seen, bound_usec)) {
        case wait_end::seen:
            break;
        case wait_end::timed_out:
            return {answer_kind::timed_out, {}, 0};
        case wait_end::bus_lost:
            return {answer_kind::bus_lost, {}, 0};
        case wait_end::failed:
            return {};
    }
    return *wait.found;
}

}  // namespace companion
