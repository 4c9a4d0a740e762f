// SPDX-License-Identifier: MIT
#pragma once
// homeplaces.renames, beside the list: the folders a --rename moves, on disk before the first
// of them moves, so that a run killed on the way is finished by the next one.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "steps/list_target.h"
#include "support/folder_move.h"

namespace updater {

inline constexpr std::string_view rename_journal_name = "homeplaces.renames";

// Replaces the journal with the moves, under the list's lock; true once it is on disk.
bool write_rename_journal(const list_target& target, std::span<const folder_move> moves);

// The moves of a journal beside the list, or nothing when there is none. One this program
// did not write is reported and gives no move.
std::optional<std::vector<folder_move>> read_rename_journal(const list_target& target);

// Whether anything stands at the journal's name beside the list, looked at without the lock:
// a run that finds one takes the lock to finish it.
bool rename_journal_lies_beside(const list_target& target);

// Removes the journal once the list and the locale file say what it said.
void remove_rename_journal(const list_target& target);

}  // namespace updater
