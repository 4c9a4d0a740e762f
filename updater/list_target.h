// SPDX-License-Identifier: MIT
#pragma once
// Which file a run reads its list from and which it replaces, settled once, under the lock,
// so that a link moved meanwhile cannot make it write one file's lines into another.

#include <string>

#include "list_lock.h"
#include "run_state.h"

namespace updater {

struct list_target {
    std::string read_path;   // the per-user list at the end of its links
    std::string named_path;  // the list or the dummy target, as named: its directory is made
    std::string write_path;  // the file replaced, or written into when `write_into`
    bool writable = true;    // false: a link or file of another user is on the way
    // A dummy target that is no regular file (a terminal, a pipe, a device, a link) is written
    // into, not replaced.
    bool write_into = false;
    list_lock lock;
};

list_target settle_list_target(run_state& run);

}  // namespace updater
