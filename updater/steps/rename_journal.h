// SPDX-License-Identifier: MIT
#pragma once
// homeplaces.renames, beside the list: the folders a --rename moves, on disk before the first
// of them moves, so that a run killed on the way is finished by the next one.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "steps/list_target.h"
#include "support/files_beside.h"
#include "support/folder_move.h"

namespace updater {

// Replaces the journal with the moves, under the list's lock; true once it is on disk.
[[nodiscard]] bool write_rename_journal(const list_target& target,
                                        std::span<const folder_move> moves);

struct rename_journal {
    bool present = false;  // something is at the journal's name
    // Its moves could be read: a regular file of the user's or root's, in the journal's form.
    bool read = false;
    std::vector<folder_move> moves;
    std::string path;  // as messages name it
};

// Whether anything stands at the journal's name beside the list, looked at without the lock:
// a run that finds one takes the lock to finish it.
bool rename_journal_lies_beside(const list_target& target);

// The journal beside the list. One that cannot be read is reported and gives no move.
rename_journal read_rename_journal(const list_target& target);

// Says that the journal is left as it is, and why; the run neither carries it out nor
// removes it.
void report_journal_left(const rename_journal& journal, std::string_view reason);

// Removes the journal once the list written names the folders where they now are; only a regular
// file of the user's or root's is removed.
void remove_rename_journal(const list_target& target);

}  // namespace updater
