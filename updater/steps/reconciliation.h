// SPDX-License-Identifier: MIT
#pragma once
// Brings the user's list in step with the defaults and the directories that exist.

#include <span>
#include <string>

#include "steps/run_state.h"
#include "support/folder_move.h"

namespace updater {

// Walks default_assignments, changing current_assignments and setting list_changed. A preview
// counts the folders that --rename would move as moved.
void reconcile_defaults(run_state& run, std::span<const folder_move> previewed_moves = {});

// Whether a plain run would make a directory or change the list, decided without changing
// anything; when it would not, `said` is what the run says of the entries it keeps.
bool reconciliation_writes(run_state& run, std::string& said);

}  // namespace updater
