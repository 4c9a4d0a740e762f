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

// Creates a directory and every missing one above it, mode 0755.
bool create_directory_path(const std::string& path);

}  // namespace updater
