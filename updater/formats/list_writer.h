// SPDX-License-Identifier: MIT
#pragma once
// Writing the list file: the new list replaces the old one in one rename, or goes into a
// dummy target that is no regular file.

#include "formats/dir_assignment.h"
#include "support/list_lock.h"
#include "support/resolved_target.h"

namespace updater {

// Writes the list to `file`, the directory and name it was resolved to, under `lock` when it
// is held; false, reported, on failure, with the old file left as it was.
bool write_list_file(const assignment_list& list, const resolved_target& file,
                     const list_lock& lock);

}  // namespace updater
