// SPDX-License-Identifier: MIT
#include "bus/bus_driver.h"

#include <cstdint>

namespace companion {

namespace {

constexpr const char* no_owner_error = "org.freedesktop.DBus.Error.NameHasNoOwner";

// RequestName's flag and replies, as the bus defines them.
constexpr std::uint32_t do_not_queue = 4;
constexpr std::uint32_t primary_owner = 1;
constexpr std::uint32_t already_owner = 4;

message_handle driver_call(session_bus& bus, const char* member) {
    return new_method_call(bus, bus_driver_name, bus_driver_path, bus_driver_interface, member);
}

}  // namespace

name_owner find_name_owner(session_bus& bus, const char* name) {
    name_owner result;
    message_handle call = driver_call(bus, "GetNameOwner");
    if (!call || sd_bus_message_append(call.get(), "s", name) < 0)
        return result;
    const call_reply answer = call_method(bus, call.get());
    if (!answer.reply) {
        if (answer.error_name == no_owner_error)
            result.state = owner_state::no_owner;
        return result;
    }
    const char* unique_name = nullptr;
    if (sd_bus_message_read(answer.reply.get(), "s", &unique_name) < 0 || unique_name == nullptr ||
        unique_name[0] != ':')
        return result;
    result.state = owner_state::owned;
    result.unique_name = unique_name;
    return result;
}

claim_state claim_name(session_bus& bus, const char* name) {
    message_handle call = driver_call(bus, "RequestName");
    if (!call || sd_bus_message_append(call.get(), "su", name, do_not_queue) < 0)
        return claim_state::failed;
    const call_reply answer = call_method(bus, call.get());
    std::uint32_t reply = 0;
    if (!answer.reply || sd_bus_message_read(answer.reply.get(), "u", &reply) < 0)
        return claim_state::failed;
    return reply == primary_owner || reply == already_owner ? claim_state::claimed
                                                            : claim_state::held_elsewhere;
}

bool add_match(session_bus& bus, const std::string& rule) {
    message_handle call = driver_call(bus, "AddMatch");
    if (!call || sd_bus_message_append(call.get(), "s", rule.c_str()) < 0)
        return false;
    return call_method(bus, call.get()).reply != nullptr;
}

}  // namespace companion
