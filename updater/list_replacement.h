// SPDX-License-Identifier: MIT
#pragma once
// Replacing a list file: which file that is, what killed runs left beside it, its
// permissions, and making the rename last.

#include <optional>
#include <string>

#include "list_lock.h"

namespace updater {

// The file at the end of the symbolic links that a path may be.
struct end_of_links {
    std::string path;
    // Every link on the way belongs to the user the program runs as (or to root, whose links
    // are the system's), and so does the file at the end, when there is one: only then may it
    // write there, as the kernel's rule for links in shared directories has it.
    bool writable = true;
};

// Relative links are taken from their own directory; none when the links never end.
std::optional<end_of_links> follow_links(const std::string& path);

// True when nothing is at `path`, or what is there, not followed, is the running user's.
bool belongs_to_running_user(const std::string& path);

// Creates the directory that holds `path` when it is missing, one level only, mode 0700;
// false when that fails. The current directory or the root always exists.
bool make_missing_directory_of(const std::string& path);

// The mkstemp template of the temporary file that replaces `target`: hidden beside it, in a
// form no person would choose for a file of their own.
std::string temporary_template(const std::string& target);

// Removes the running user's temporary files that killed runs left beside `target`, and
// nothing else. Only a run that holds the lock may: no other run can then be writing one.
void remove_leftover_temporaries(const std::string& target, const list_lock& lock);

// Gives the new file `descriptor` the permissions of the `replaced` one, when there is one.
void keep_permissions(int descriptor, const std::string& replaced);

// Writes the directory that holds `target` to disk, so that a power cut cannot undo the
// rename; the new file is in place whether or not that succeeds.
void sync_directory_of(const std::string& target);

}  // namespace updater
