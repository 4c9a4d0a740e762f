// SPDX-License-Identifier: MIT
#include "bus/bus_driver.h"

#include <cstdint>
#include <cstring>

#include "bus/bus_wait.h"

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

struct owner_watch {
    const char* name;
    std::string new_owner;
    bool seen = false;
};

int take_owner_change(sd_bus_message* message, void* data, sd_bus_error* /*error*/) {
    owner_watch& watch = *static_cast<owner_watch*>(data);
    const char* sender = sd_bus_message_get_sender(message);
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (!watch.seen && sender != nullptr && std::strcmp(sender, bus_driver_name) == 0 &&
        sd_bus_message_is_signal(message, bus_driver_interface, "NameOwnerChanged") > 0 &&
        sd_bus_message_read(message, "sss", &name, &old_owner, &new_owner) >= 0 &&
        std::strcmp(name, watch.name) == 0 && new_owner[0] == ':') {
        watch.new_owner = new_owner;
        watch.seen = true;
    }
    sd_bus_message_rewind(message, 1);
    return 0;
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

name_owner await_name_owner(session_bus& bus, const char* name, std::uint64_t bound_usec) {
    // Listening first, so that an owner coming between the look and the wait is not missed.
    if (!add_match(bus, owner_change_rule(name)))
        return {};
    name_owner owner = find_name_owner(bus, name);
    if (owner.state != owner_state::no_owner || bound_usec == 0)
        return owner;
    owner_watch watch{name, {}, false};
    switch (process_until(bus, take_owner_change, &watch, &watch.seen, bound_usec)) {
        case wait_end::seen:
            return {owner_state::owned, std::move(watch.new_owner)};
        case wait_end::timed_out:
            return owner;
        case wait_end::bus_lost:
        case wait_end::failed:
            break;
    }
    return {};
}

std::string owner_change_rule(const char* name) {
    return std::string("type='signal',sender='") + bus_driver_name + "',path='" + bus_driver_path +
           "',interface='" + bus_driver_interface + "',member='NameOwnerChanged',arg0='" + name +
           "'";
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
