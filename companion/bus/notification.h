// SPDX-License-Identifier: MIT
#pragma once
// One notification: what it shows and offers, showing it, and taking it away again.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "bus/notification_service.h"
#include "bus/session_bus.h"

namespace companion {

struct notification_action {
    std::string id;     // what ActionInvoked names when the user chooses it
    std::string label;  // what the user sees
};

// The value types that the well-known hints use.
using hint_value = std::variant<std::string, bool, std::uint8_t, std::int32_t>;

struct notification_hint {
    std::string name;
    hint_value value;
};

struct notification {
    std::string app_name;
    std::uint32_t replaces_id = 0;  // a notification of this id, still shown, is replaced
    std::string app_icon;
    std::string summary;
    std::string body;  // plain text; markup is escaped for a service that reads it
    std::vector<notification_action> actions;
    std::vector<notification_hint> hints;
    std::int32_t timeout_ms = -1;  // -1: the service's choice, 0: until the user acts
};

struct shown_notification {
    bool shown = false;
    std::uint32_t id = 0;  // the service's id of it
};

shown_notification show_notification(session_bus& bus, const notification_service& service,
                                     const notification& shown);

bool close_notification(session_bus& bus, const notification_service& service, std::uint32_t id);

// The text with the characters that a service's body markup gives a meaning written as
// entities, so that it shows as written.
std::string markup_escaped(const std::string& text);

}  // namespace companion
