// SPDX-License-Identifier: MIT
#include "support/list_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support/error_text.h"
#include "support/text_utilities.h"

namespace updater {

namespace {

constexpr std::chrono::milliseconds longest_pause{32};
constexpr mode_t lock_mode = 0600;

void pause_for(std::chrono::milliseconds pause) {
    timespec interval{0, static_cast<long>(std::chrono::nanoseconds(pause).count())};
    while (nanosleep(&interval, &interval) != 0 && errno == EINTR) {
    }
}

[[noreturn]] void cannot_open(const std::string& path, int error) {
    std::fprintf(stderr, "Can't open the lock file %s: %s\n", path.c_str(),
                 error_text(error).c_str());
    std::exit(1);
}

// The lock file opened read-write, or read-only when that is all its owner allows: flock
// needs no more. Never through a link someone planted; a FIFO must not block the open.
file_descriptor open_lock_file(const resolved_target& target, const std::string& name) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int directory = target.directory.number;
    file_descriptor lock(openat(directory, name.c_str(), O_RDWR | O_CREAT | flags, lock_mode));
    if (lock.is_open())
        return lock;
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS)
        lock = file_descriptor(openat(directory, name.c_str(), O_RDONLY | flags));
    if (lock.is_open())
        return lock;
    struct stat status {};
    if (errno == ENOENT ||
        (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)) {
        // Where no lock can be made, no list can be saved either.
        std::fputs("Can't save homeplaces.dirs\n", stderr);
        std::exit(1);
    }
    cannot_open(target.path_beside(name), error);
}

}  // namespace

lock_deadline lock_wait_deadline(std::chrono::milliseconds longest) {
    return std::chrono::steady_clock::now() + longest;
}

list_lock lock_replacement_of(const resolved_target& target, lock_deadline give_up) {
    const std::string name = join_text(".", target.name, ".lock");
    list_lock lock{open_lock_file(target, name)};
    struct stat status {};
    if (fstat(lock.descriptor.number, &status) != 0)
        cannot_open(target.path_beside(name), errno);
    if (!S_ISREG(status.st_mode))
        cannot_open(target.path_beside(name), S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    // Another user's lock would be theirs to hold for as long as they like.
    if (!has_trusted_owner(status)) {
        std::fprintf(stderr, "Can't open the lock file %s: it belongs to another user\n",
                     target.path_beside(name).c_str());
        std::exit(1);
    }
    // Made under a umask that left its owner less, it would shut out the owner's next runs.
    if (status.st_uid == geteuid() && (status.st_mode & lock_mode) != lock_mode)
        fchmod(lock.descriptor.number, lock_mode);
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (flock(lock.descriptor.number, LOCK_EX | LOCK_NB) == 0)
            return lock;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) {
            lock.descriptor = file_descriptor();
            lock.unsupported = true;
            return lock;
        }
        if (error != EWOULDBLOCK)
            cannot_open(target.path_beside(name), error);
        if (std::chrono::steady_clock::now() >= give_up) {
            std::fputs("Another run holds homeplaces.dirs; nothing changed\n", stderr);
            std::exit(1);
        }
        pause_for(pause);
        pause = std::min(pause * 2, longest_pause);
    }
}

}  // namespace updater
