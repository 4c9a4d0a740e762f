// SPDX-License-Identifier: MIT
#pragma once
// Replacing a file of the user's in one rename: the temporary beside it, what killed runs
// left there, the old file's permissions, and making the rename last.

#include <sys/types.h>

#include <cstdio>
#include <functional>

#include "support/list_lock.h"
#include "support/resolved_target.h"

namespace updater {

// Writes the content into a stream; false when a write failed.
using content_writer = std::function<bool(std::FILE*)>;

// Replaces the target's file with what `write` writes, in a temporary made beside it, given
// the old file's permissions or else `fresh_mode` under the umask; false, with nothing
// changed, when that fails, when the directory or the file there is another user's, or when
// what is there is no regular file. Only a run that holds `lock` removes the temporaries
// that killed runs left: no other run can then be writing one.
[[nodiscard]] bool replace_file(const resolved_target& target, mode_t fresh_mode,
                                const list_lock& lock, const content_writer& write);

// Makes a rename or removal in the directory last, where the directory can be opened.
void sync_directory(int directory);

}  // namespace updater
