// SPDX-License-Identifier: MIT
#pragma once
// Writing the list file: the new list replaces the old one in one rename, or goes into a
// dummy target that is no regular file.

#include "list_target.h"
#include "run_state.h"

namespace updater {

// Writes current_assignments to the target; false, reported, on failure, with the old file
// left as it was.
bool write_list_file(const run_state& run, const list_target& target);

}  // namespace updater
