// SPDX-License-Identifier: MIT
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace updater {

namespace {

// Opens a path and gives back a stdio stream only when fstat on the open descriptor shows a
// regular file. The two public openers choose the flags, open_stream wraps the descriptor that
// open_regular has checked, and close_failing closes a rejected one while keeping the errno that
// the caller reads.
int close_failing(int descriptor, int error) {
    close(descriptor);
    errno = error;
    return -1;
}

// The open never waits, since whatever is there is only looked at after it is open.
int open_regular(int directory, const std::string& path, int flags) {
    int descriptor = openat(directory, path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (fstat(descriptor, &status) != 0)
        return close_failing(descriptor, errno);
    if (!S_ISREG(status.st_mode))
        return close_failing(descriptor, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

std::FILE* open_stream(int directory, const std::string& path, int flags) {
    int descriptor = open_regular(directory, path, flags);
    if (descriptor < 0)
        return nullptr;
    std::FILE* file = fdopen(descriptor, "r");
    if (file == nullptr)
        close_failing(descriptor, errno);
    return file;
}

}  // namespace

std::FILE* open_regular_for_reading(const std::string& path, bool follow_links) {
    return open_stream(AT_FDCWD, path, O_RDONLY | (follow_links ? 0 : O_NOFOLLOW));
}

std::FILE* open_regular_for_reading_at(int directory, const std::string& name) {
    return open_stream(directory, name, O_RDONLY | O_NOFOLLOW);
}

}  // namespace updater
