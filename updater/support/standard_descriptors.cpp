// SPDX-License-Identifier: MIT
#include "support/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace updater {

void open_closed_standard_descriptors(closed_output output) {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF)
            continue;
        int flags = O_WRONLY;
        if (descriptor == STDIN_FILENO ||
            (descriptor == STDOUT_FILENO && output == closed_output::refuses))
            flags = O_RDONLY;
        // The lowest free descriptor: this one, as every one below it is open by now.
        int opened = open("/dev/null", flags | O_NOCTTY);
        if (opened >= 0 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

}  // namespace updater
