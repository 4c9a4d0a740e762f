// SPDX-License-Identifier: MIT
#pragma once
// One user's runs read, change and replace a list file one after another, so that no run
// drops what another has just saved.

#include <chrono>
#include <string>

namespace updater {

// Held until it is destroyed, which a run's end does. The lock is a file of its own beside
// the file it guards, which is never replaced, so that the lock stays one through every
// replacement and needs only the rights the replacement needs.
struct list_lock {
    list_lock() = default;
    explicit list_lock(int locked_descriptor) : descriptor(locked_descriptor) {}
    list_lock(list_lock&& other) noexcept;
    list_lock& operator=(list_lock&& other) noexcept;
    list_lock(const list_lock&) = delete;
    list_lock& operator=(const list_lock&) = delete;
    ~list_lock();

    // No other run of the user can then be between writing and renaming beside the file.
    bool held() const { return descriptor >= 0; }

    int descriptor = -1;
};

// The lock file of `target`: beside it, named after it, hidden.
std::string lock_file_of(const std::string& target);

// When a run stops waiting for locks: a few seconds after it began, however many it tries, so
// that a hung run never blocks a login for longer.
using lock_deadline = std::chrono::steady_clock::time_point;
lock_deadline lock_wait_deadline();

// Waits for the other runs that replace `target`, whose directory must exist, until the
// deadline. After that, or where the file system has no locks, the run goes on without.
list_lock lock_replacement_of(const std::string& target, lock_deadline give_up);

}  // namespace updater
