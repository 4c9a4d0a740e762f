// SPDX-License-Identifier: MIT
#include "common/privileges.h"

#include <grp.h>
#include <unistd.h>

namespace testing_support {

// Tells root by the effective user id; the drop gives up groups first, since after setresuid the
// process could no longer change them.
bool running_as_root() {
    return geteuid() == 0;
}

void become_unprivileged_user() {
    if (setgroups(0, nullptr) != 0 ||
        setresgid(unprivileged_id, unprivileged_id, unprivileged_id) != 0 ||
        setresuid(unprivileged_id, unprivileged_id, unprivileged_id) != 0)
        _exit(125);
}

}  // namespace testing_support
