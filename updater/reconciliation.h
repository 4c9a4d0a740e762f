#pragma once
// Brings the user's list in step with the defaults and the directories that exist.

#include <string>

namespace updater {

void reconcile_defaults();

// Creates a directory and every missing one above it, mode 0755.
bool create_directory_path(const std::string& path);

}  // namespace updater
