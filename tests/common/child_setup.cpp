// SPDX-License-Identifier: MIT
#include "common/child_setup.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace testing_support {

void redirect_to_dev_full(int descriptor) {
    const int full = open("/dev/full", O_WRONLY);
    // _exit skips the exit handlers and buffered output that a forked child inherits.
    if (full < 0 || dup2(full, descriptor) < 0)
        _exit(125);
    // If the descriptor was closed, open may return that very number, and closing it would undo
    // the redirection.
    if (full != descriptor)
        close(full);
}

void limit_address_space(std::size_t bytes) {
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(125);
}

void ignore_broken_pipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace testing_support
