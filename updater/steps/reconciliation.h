// SPDX-License-Identifier: MIT
#pragma once
// Brings the user's list in step with the defaults and the directories that exist.

#include <string>

#include "steps/run_state.h"

namespace updater {

// Walks default_assignments, changing current_assignments and setting list_changed.
void reconcile_defaults(run_state& run);

// Creates a directory and every missing one above it, mode 0755.
bool create_directory_path(const std::string& path);

}  // namespace updater
