// SPDX-License-Identifier: MIT
// Preloaded into the program under test: a slow disk (BRINDLE_SLOW_FSYNC_MS, for every fsync
// of a regular file) or a file system without locks (BRINDLE_FLOCK_ERROR, the error number
// every flock fails with).
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

namespace {

long setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtol(value, nullptr, 10) : 0;
}

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int descriptor) {
    static const auto real_fsync = next_definition<int (*)(int)>("fsync");
    struct stat status {};
    const long delay = setting("BRINDLE_SLOW_FSYNC_MS");
    if (delay > 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        timespec interval{delay / 1000, (delay % 1000) * 1000000};
        while (nanosleep(&interval, &interval) != 0 && errno == EINTR) {
        }
    }
    return real_fsync(descriptor);
}

extern "C" int flock(int descriptor, int operation) {
    static const auto real_flock = next_definition<int (*)(int, int)>("flock");
    if (const long error = setting("BRINDLE_FLOCK_ERROR"); error > 0) {
        errno = static_cast<int>(error);
        return -1;
    }
    return real_flock(descriptor, operation);
}
