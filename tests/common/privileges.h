// SPDX-License-Identifier: MIT
#pragma once
// Root-only tests, and children that run as the unprivileged user for whom permission bits count.

#include <gtest/gtest.h>
#include <sys/types.h>

namespace testing_support {

// The user (and group) that tests run as root drop to; the same number as the system's nobody.
inline constexpr uid_t unprivileged_id = 65534;

bool running_as_root();

// Runs in a child before exec: becomes unprivileged_id with no supplementary groups, or
// leaves with status 125.
void become_unprivileged_user();

}  // namespace testing_support

// Skips the test unless it runs as root; `purpose` ("to give a file away") says why it must.
#define SKIP_UNLESS_ROOT(purpose)                       \
    do {                                                \
        if (!::testing_support::running_as_root())      \
            GTEST_SKIP() << "needs root " << (purpose); \
    } while (false)
