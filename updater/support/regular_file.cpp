// SPDX-License-Identifier: MIT
#include "support/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace updater {

namespace {

file_descriptor failing(int error) {
    errno = error;
    return {};
}

// The open never waits, since whatever is there is only looked at after it is open.
file_descriptor open_regular(int directory, const std::string& path, int flags) {
    file_descriptor opened(
        openat(directory, path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.is_open())
        return opened;
    struct stat status {};
    if (fstat(opened.number, &status) != 0)
        return failing(errno);
    if (!S_ISREG(status.st_mode))
        return failing(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    fcntl(opened.number, F_SETFL, fcntl(opened.number, F_GETFL) & ~O_NONBLOCK);
    return opened;
}

}  // namespace

file_descriptor open_regular_for_reading(const std::string& path, bool follow_links) {
    return open_regular(AT_FDCWD, path, O_RDONLY | (follow_links ? 0 : O_NOFOLLOW));
}

file_descriptor open_regular_for_reading_at(int directory, const std::string& name,
                                            bool follow_links) {
    return open_regular(directory, name, O_RDONLY | (follow_links ? 0 : O_NOFOLLOW));
}

}  // namespace updater
