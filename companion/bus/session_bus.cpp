// SPDX-License-Identifier: MIT
#include "bus/session_bus.h"

#include <cerrno>
#include <utility>

namespace companion {

session_bus::~session_bus() {
    if (connection != nullptr)
        sd_bus_flush_close_unref(connection);
}

session_bus::session_bus(session_bus&& other) noexcept
    : connection(std::exchange(other.connection, nullptr)),
      call_bound_usec(other.call_bound_usec),
      error(other.error) {}

session_bus& session_bus::operator=(session_bus&& other) noexcept {
    if (this != &other) {
        if (connection != nullptr)
            sd_bus_flush_close_unref(connection);
        connection = std::exchange(other.connection, nullptr);
        call_bound_usec = other.call_bound_usec;
        error = other.error;
    }
    return *this;
}

session_bus open_session_bus(std::uint64_t call_bound_usec) {
    session_bus bus;
    bus.call_bound_usec = call_bound_usec;
    sd_bus* connection = nullptr;
    const int r = sd_bus_open_user(&connection);
    if (r < 0) {
        bus.error = r;
        return bus;
    }
    // The calls sd-bus makes on its own, such as adding a match, take the same bound; a lost
    // bus ends the wait for an answer rather than the process.
    sd_bus_set_method_call_timeout(connection, call_bound_usec);
    sd_bus_set_exit_on_disconnect(connection, 0);
    bus.connection = connection;
    return bus;
}

bool is_open(const session_bus& bus) {
    return bus.connection != nullptr && sd_bus_is_open(bus.connection) > 0;
}

message_handle new_method_call(session_bus& bus, const char* destination, const char* path,
                               const char* interface, const char* member) {
    if (!is_open(bus))
        return nullptr;
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus.connection, &call, destination, path, interface,
                                       member) < 0)
        return nullptr;
    message_handle handle(call);
    // A notification server started on demand may wait long for a display and then fail.
    if (sd_bus_message_set_auto_start(call, 0) < 0)
        return nullptr;
    return handle;
}

call_reply call_method(session_bus& bus, sd_bus_message* call) {
    call_reply result;
    if (call == nullptr || !is_open(bus)) {
        result.error = -ENOTCONN;
        return result;
    }
    sd_bus_error error{};  // what SD_BUS_ERROR_NULL gives, without its C compound literal
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call(bus.connection, call, bus.call_bound_usec, &error, &reply);
    if (r < 0) {
        result.error = r;
        if (error.name != nullptr)
            result.error_name = error.name;
    } else {
        result.reply.reset(reply);
    }
    sd_bus_error_free(&error);
    return result;
}

}  // namespace companion
