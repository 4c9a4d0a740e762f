// SPDX-License-Identifier: MIT
#include "support/holding_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include "support/file_descriptor.h"
#include "support/resolved_target.h"

namespace updater {

namespace {

// Deeper than any path the kernel walks.
constexpr int max_depth = 4096;

}  // namespace

bool holds_directory(const struct stat& folder, int directory) {
    file_descriptor current(fcntl(directory, F_DUPFD_CLOEXEC, 0));
    struct stat status {};
    for (int depth = 0; depth < max_depth && current.is_open(); ++depth) {
        if (fstat(current.number, &status) != 0)
            return false;
        if (same_file(status, folder))
            return true;
        file_descriptor parent(openat(current.number, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        // The root is its own parent.
        if (!parent.is_open() || fstat(parent.number, &above) != 0 || same_file(above, status))
            return false;
        current = std::move(parent);
    }
    return false;
}

}  // namespace updater
