// SPDX-License-Identifier: MIT
#pragma once
// The notification after the folders were renamed: what moved and what stayed, and why.

#include <span>

#include "bus/notification.h"
#include "run/companion_entry.h"

namespace companion {

// Whether there is anything to say: a rename that found every folder named already says nothing.
bool has_result(const updater::rename_answer& renamed);

// A rename that ended before any folder, having failed, says that each folder asked about
// stayed.
notification result_notification(const updater::rename_answer& renamed,
                                 std::span<const updater::folder_to_rename> asked);

}  // namespace companion
