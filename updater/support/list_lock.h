// SPDX-License-Identifier: MIT
#pragma once
// One user's runs read, change and replace a list file one after another, so that no run
// drops what another has just saved.

#include <chrono>
#include <string>

#include "support/file_descriptor.h"
#include "support/resolved_target.h"
#include "support/run_end.h"

namespace updater {

// Held until it is destroyed, which a run's end does. The lock is a file of its own beside
// the file it guards, which is never replaced, so that the lock stays one through every
// replacement and needs only the rights the replacement needs.
struct list_lock {
    file_descriptor descriptor;
    // The file system there has no locks: the run goes on without.
    bool unsupported = false;

    // No other run of the user can then be between reading and renaming beside the file.
    bool held() const { return descriptor.is_open(); }
};

// When a run stops waiting for locks, however many it tries, so that a hung run holds up a
// login for a few seconds at most, and a --set, which a person is waiting for, a little longer.
using lock_deadline = std::chrono::steady_clock::time_point;
inline constexpr std::chrono::milliseconds login_wait{5000};
inline constexpr std::chrono::milliseconds set_wait{30000};
lock_deadline lock_wait_deadline(std::chrono::milliseconds longest);

// Waits for the other runs that replace the target's file until the deadline, and holds their
// lock in `lock`. Gives back why a run that cannot have it where locks exist ends, having
// changed nothing.
[[nodiscard]] step_result lock_replacement_of(const resolved_target& target, lock_deadline give_up,
                                              list_lock& lock);

}  // namespace updater
