// SPDX-License-Identifier: MIT
#pragma once
// Directories named by a path, for the steps that look at and make the user's folders.

#include <string>

namespace updater {

// Whether the path, followed through its links, is a directory.
bool is_directory(const std::string& path);

// Creates a directory and every missing one above it, mode 0755 before the umask; whatever
// already exists at a level counts as made.
[[nodiscard]] bool create_directory_path(const std::string& path);

}  // namespace updater
