// SPDX-License-Identifier: MIT
#include "common/user_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace testing_support {

namespace {

bool write_whole(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int error = errno;
    close(fd);
    errno = error;
    return written;
}

}  // namespace

bool enter_user_namespace() {
    const std::string uid = std::to_string(getuid());
    const std::string gid = std::to_string(getgid());
    // Without the right to set groups, an unprivileged process may map its own group.
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
           write_whole("/proc/self/setgroups", "deny") &&
           write_whole("/proc/self/uid_map", uid + " " + uid + " 1") &&
           write_whole("/proc/self/gid_map", gid + " " + gid + " 1");
}

bool user_namespaces_allowed() {
    static const bool allowed = [] {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(enter_user_namespace() ? 0 : 1);
        int status = 0;
        while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return allowed;
}

}  // namespace testing_support
