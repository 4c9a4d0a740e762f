// SPDX-License-Identifier: MIT
#include "bus/notification_service.h"

#include <algorithm>

#include "bus/bus_driver.h"

namespace companion {

notification_service find_notification_service(session_bus& bus, std::uint64_t owner_wait_usec) {
    notification_service service;
    name_owner owner = await_name_owner(bus, notifications_name, owner_wait_usec);
    if (owner.state != owner_state::owned) {
        if (owner.state == owner_state::no_owner)
            service.state = service_state::no_owner;
        return service;
    }
    message_handle call = new_method_call(bus, owner.unique_name.c_str(), notifications_path,
                                          notifications_interface, "GetCapabilities");
    const call_reply answer = call_method(bus, call.get());
    sd_bus_message* reply = answer.reply.get();
    if (reply == nullptr || sd_bus_message_enter_container(reply, 'a', "s") < 0)
        return service;
    const char* capability = nullptr;
    int r = 0;
    while ((r = sd_bus_message_read(reply, "s", &capability)) > 0)
        service.capabilities.emplace_back(capability);
    if (r < 0 || sd_bus_message_exit_container(reply) < 0)
        return service;
    service.owner = std::move(owner.unique_name);
    service.state = service_state::found;
    return service;
}

bool has_capability(const notification_service& service, std::string_view capability) {
    return std::find(service.capabilities.begin(), service.capabilities.end(), capability) !=
           service.capabilities.end();
}

}  // namespace companion
