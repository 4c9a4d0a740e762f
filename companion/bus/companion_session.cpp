// SPDX-License-Identifier: MIT
#include "bus/companion_session.h"

#include "bus/bus_driver.h"

namespace companion {

companion_session start_companion_session(std::uint64_t call_bound_usec) {
    companion_session session;
    session.bus = open_session_bus(call_bound_usec);
    if (!is_open(session.bus)) {
        session.state = session_state::no_bus;
        return session;
    }
    switch (claim_name(session.bus, companion_bus_name)) {
        case claim_state::claimed:
            session.state = session_state::ready;
            break;
        case claim_state::held_elsewhere:
            session.state = session_state::already_running;
            break;
        case claim_state::failed:
            session.state = is_open(session.bus) ? session_state::failed : session_state::no_bus;
            break;
    }
    return session;
}

}  // namespace companion
