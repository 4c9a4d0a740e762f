// SPDX-License-Identifier: MIT
#include "list_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "text_utilities.h"

namespace updater {

namespace {

// Longer than any run takes, short enough that a login is not noticeably held up.
constexpr std::chrono::milliseconds longest_wait{5000};
constexpr std::chrono::milliseconds longest_pause{32};

void pause_for(std::chrono::milliseconds pause) {
    timespec interval{0, static_cast<long>(std::chrono::nanoseconds(pause).count())};
    while (nanosleep(&interval, &interval) != 0 && errno == EINTR) {
    }
}

int open_lock_file(const std::string& path) {
    // Never through a link someone planted; a FIFO must not block the open.
    return open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                0600);
}

}  // namespace

list_lock::list_lock(list_lock&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)) {}

list_lock& list_lock::operator=(list_lock&& other) noexcept {
    std::swap(descriptor, other.descriptor);
    return *this;
}

list_lock::~list_lock() {
    if (descriptor >= 0)
        close(descriptor);
}

std::string lock_file_of(const std::string& target) {
    return hidden_name_beside(target, ".lock");
}

lock_deadline lock_wait_deadline() {
    return std::chrono::steady_clock::now() + longest_wait;
}

list_lock lock_replacement_of(const std::string& target, lock_deadline give_up) {
    std::string path = lock_file_of(target);
    int descriptor = open_lock_file(path);
    if (descriptor < 0)
        return {};
    list_lock lock(descriptor);
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            return lock;
        if (errno == EINTR)
            continue;
        // No locks there: a login must go on rather than fail.
        if (errno != EWOULDBLOCK)
            return {};
        if (std::chrono::steady_clock::now() >= give_up) {
            std::fputs("Another run holds homeplaces.dirs; going on without waiting for it\n",
                       stderr);
            return {};
        }
        pause_for(pause);
        pause = std::min(pause * 2, longest_pause);
    }
}

}  // namespace updater
