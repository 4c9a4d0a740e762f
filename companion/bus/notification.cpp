// SPDX-License-Identifier: MIT
#include "bus/notification.h"

#include <type_traits>

namespace companion {

namespace {

// One hint as a dictionary entry of a{sv}.
int append_hint(sd_bus_message* call, const notification_hint& hint) {
    int r = sd_bus_message_open_container(call, 'e', "sv");
    if (r >= 0)
        r = sd_bus_message_append_basic(call, 's', hint.name.c_str());
    if (r >= 0)
        r = std::visit(
            [call](const auto& value) {
                using type = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<type, std::string>) {
                    return sd_bus_message_append(call, "v", "s", value.c_str());
                } else if constexpr (std::is_same_v<type, bool>) {
                    return sd_bus_message_append(call, "v", "b", static_cast<int>(value));
                } else if constexpr (std::is_same_v<type, std::uint8_t>) {
                    return sd_bus_message_append(call, "v", "y", value);
                } else {
                    return sd_bus_message_append(call, "v", "i", value);
                }
            },
            hint.value);
    if (r >= 0)
        r = sd_bus_message_close_container(call);
    return r;
}

// Notify's arguments: susssasa{sv}i.
int append_notification(sd_bus_message* call, const notification& shown, const std::string& body) {
    int r = sd_bus_message_append(call, "susss", shown.app_name.c_str(), shown.replaces_id,
                                  shown.app_icon.c_str(), shown.summary.c_str(), body.c_str());
    if (r >= 0)
        r = sd_bus_message_open_container(call, 'a', "s");
    for (const notification_action& action : shown.actions) {
        if (r >= 0)
            r = sd_bus_message_append(call, "ss", action.id.c_str(), action.label.c_str());
    }
    if (r >= 0)
        r = sd_bus_message_close_container(call);
    if (r >= 0)
        r = sd_bus_message_open_container(call, 'a', "{sv}");
    for (const notification_hint& hint : shown.hints) {
        if (r >= 0)
            r = append_hint(call, hint);
    }
    if (r >= 0)
        r = sd_bus_message_close_container(call);
    if (r >= 0)
        r = sd_bus_message_append(call, "i", shown.timeout_ms);
    return r;
}

}  // namespace

shown_notification show_notification(session_bus& bus, const notification_service& service,
                                     const notification& shown) {
    shown_notification result;
    if (service.state != service_state::found)
        return result;
    message_handle call = new_method_call(bus, service.owner.c_str(), notifications_path,
                                          notifications_interface, "Notify");
    const std::string body =
        has_capability(service, "body-markup") ? markup_escaped(shown.body) : shown.body;
    if (!call || append_notification(call.get(), shown, body) < 0)
        return result;
    const call_reply answer = call_method(bus, call.get());
    if (!answer.reply || sd_bus_message_read(answer.reply.get(), "u", &result.id) < 0)
        return result;
    result.shown = true;
    return result;
}

bool close_notification(session_bus& bus, const notification_service& service, std::uint32_t id) {
    if (service.state != service_state::found)
        return false;
    message_handle call = new_method_call(bus, service.owner.c_str(), notifications_path,
                                          notifications_interface, "CloseNotification");
    if (!call || sd_bus_message_append(call.get(), "u", id) < 0)
        return false;
    return call_method(bus, call.get()).reply != nullptr;
}

std::string markup_escaped(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace companion
