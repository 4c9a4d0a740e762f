// SPDX-License-Identifier: MIT
#pragma once
// A user namespace of one's own, for tests that mount without root: there the process may
// bind-mount and mount a tmpfs in its own mount namespace, and the programs it starts still run
// as the same user, with no privilege over anything outside.

namespace testing_support {

// Moves the calling process, which must have one thread, into a new user namespace and a new
// mount namespace owned by it, with its user and group ids mapped to themselves. False, with
// errno set, where the kernel refuses (user namespaces turned off, or inside a chroot).
bool enter_user_namespace();

// Whether enter_user_namespace succeeds here; found out once, in a child.
bool user_namespaces_allowed();

}  // namespace testing_support
