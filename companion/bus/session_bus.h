// SPDX-License-Identifier: MIT
#pragma once
// The user's session bus, and method calls on it that each end within a bound and never have
// the bus start a service on demand.

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <string>

namespace companion {

// A few seconds: a service that answers at all answers well within that.
inline constexpr std::uint64_t default_call_bound_usec = 5'000'000;

struct message_release {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using message_handle = std::unique_ptr<sd_bus_message, message_release>;

struct session_bus {
    sd_bus* connection = nullptr;  // null when the session has no bus or it could not be reached
    std::uint64_t call_bound_usec = default_call_bound_usec;
    int error = 0;  // why it is not open: a negative errno

    session_bus() = default;
    ~session_bus();
    session_bus(session_bus&& other) noexcept;
    session_bus& operator=(session_bus&& other) noexcept;
    session_bus(const session_bus&) = delete;
    session_bus& operator=(const session_bus&) = delete;
};

// Connects to the bus that DBUS_SESSION_BUS_ADDRESS or $XDG_RUNTIME_DIR/bus names; a session
// without one gives a bus that is not open, and nothing is said.
session_bus open_session_bus(std::uint64_t call_bound_usec = default_call_bound_usec);

// False once the connection is lost, too.
bool is_open(const session_bus& bus);

struct call_reply {
    message_handle reply;    // null when the call failed
    std::string error_name;  // the error the peer or the bus answered with, if it did
    int error = 0;           // a negative errno when the call failed
};

// A method call that the bus delivers only to a peer that is there already.
message_handle new_method_call(session_bus& bus, const char* destination, const char* path,
                               const char* interface, const char* member);

// Sends the call and waits for its reply, at most the bus's call bound.
call_reply call_method(session_bus& bus, sd_bus_message* call);

}  // namespace companion
