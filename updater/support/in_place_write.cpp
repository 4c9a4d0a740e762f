// SPDX-License-Identifier: MIT
#include "support/in_place_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace updater {

bool write_and_close(int descriptor, std::string_view text) {
    if (descriptor < 0)
        return false;
    bool written = true;
    while (written && !text.empty()) {
        const ssize_t put = write(descriptor, text.data(), text.size());
        if (put > 0)
            text.remove_prefix(static_cast<std::size_t>(put));
        written = put > 0 || (put < 0 && errno == EINTR);
    }
    return close(descriptor) == 0 && written;
}

bool write_in_place(const resolved_target& target, std::string_view text) {
    if (target.own_descriptor >= 0)
        return write_and_close(fcntl(target.own_descriptor, F_DUPFD_CLOEXEC, 0), text);
    if (!has_trusted_owner(target.status))
        return false;
    const int descriptor = openat(target.directory.number, target.name.c_str(),
                                  O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (descriptor >= 0 &&
        (fstat(descriptor, &opened) != 0 || opened.st_dev != target.status.st_dev ||
         opened.st_ino != target.status.st_ino)) {
        close(descriptor);
        return false;
    }
    return write_and_close(descriptor, text);
}

}  // namespace updater
