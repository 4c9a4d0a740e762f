// SPDX-License-Identifier: MIT
#pragma once
// The list file read into the run's list, and the list written back: the new list replaces the
// old one in one rename, or goes into a dummy target that is no regular file.

#include "formats/dir_assignment.h"
#include "support/list_lock.h"
#include "support/resolved_target.h"
#include "support/run_end.h"

namespace updater {

// Reads the open list whole into `list`; false, with errno set, on a read error, after what
// could be read went in: a preview shows it.
[[nodiscard]] bool read_list_lines(int descriptor, assignment_list& list);

// Writes the list to `file`, the directory and name it was resolved to, under `lock` when it
// is held; on failure, why, with the old file left as it was.
[[nodiscard]] step_result write_list_file(const assignment_list& list, const resolved_target& file,
                                          const list_lock& lock);

}  // namespace updater
