// SPDX-License-Identifier: MIT
#include "support/list_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "support/files_beside.h"

namespace updater {

namespace {

constexpr std::chrono::milliseconds longest_pause{32};
constexpr mode_t lock_mode = 0600;

void pause_for(std::chrono::milliseconds pause) {
    timespec interval{0, static_cast<long>(std::chrono::nanoseconds(pause).count())};
    while (nanosleep(&interval, &interval) != 0 && errno == EINTR) {
    }
}

run_end cannot_open(const std::string& path, int error) {
    return run_end{end_reason::lock_not_opened, path, error};
}

// The lock file opened read-write, or read-only when that is all its owner allows: flock
// needs no more. Never through a link someone planted; a FIFO must not block the open.
step_result open_lock_file(const resolved_target& target, const std::string& name,
                           file_descriptor& lock) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int directory = target.directory.number;
    lock = file_descriptor(openat(directory, name.c_str(), O_RDWR | O_CREAT | flags, lock_mode));
    if (lock.is_open())
        return std::nullopt;
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS)
        lock = file_descriptor(openat(directory, name.c_str(), O_RDONLY | flags));
    if (lock.is_open())
        return std::nullopt;
    struct stat status {};
    // Where no lock can be made, no list can be saved either.
    if (errno == ENOENT ||
        (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT))
        return run_end{end_reason::list_not_saved};
    return cannot_open(target.path_beside(name), error);
}

}  // namespace

lock_deadline lock_wait_deadline(std::chrono::milliseconds longest) {
    return std::chrono::steady_clock::now() + longest;
}

step_result lock_replacement_of(const resolved_target& target, lock_deadline give_up,
                                list_lock& lock) {
    const std::string name = lock_name_for(target.name);
    lock = list_lock{};
    if (step_result failure = open_lock_file(target, name, lock.descriptor))
        return failure;
    struct stat status {};
    if (fstat(lock.descriptor.number, &status) != 0)
        return cannot_open(target.path_beside(name), errno);
    if (!S_ISREG(status.st_mode))
        return cannot_open(target.path_beside(name), S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    // Another user's lock would be theirs to hold for as long as they like.
    if (!has_trusted_owner(status))
        return run_end{end_reason::lock_of_another_user, target.path_beside(name)};
    // Made under a umask that left its owner less, it would shut out the owner's next runs.
    if (status.st_uid == geteuid() && (status.st_mode & lock_mode) != lock_mode)
        fchmod(lock.descriptor.number, lock_mode);
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (flock(lock.descriptor.number, LOCK_EX | LOCK_NB) == 0)
            return std::nullopt;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) {
            lock.descriptor = file_descriptor();
            lock.unsupported = true;
            return std::nullopt;
        }
        if (error != EWOULDBLOCK)
            return cannot_open(target.path_beside(name), error);
        if (std::chrono::steady_clock::now() >= give_up)
            return run_end{end_reason::list_busy};
        pause_for(pause);
        pause = std::min(pause * 2, longest_pause);
    }
}

}  // namespace updater
