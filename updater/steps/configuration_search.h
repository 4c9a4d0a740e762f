// SPDX-License-Identifier: MIT
#pragma once
// Where the updater's files are: the home directory and the XDG configuration directories.

#include <optional>
#include <string>
#include <string_view>

#include "support/text_utilities.h"

namespace updater {

// The home directory from the password database, else from HOME; nothing when there is
// neither.
[[nodiscard]] std::optional<std::string> find_home_directory();

// The per-user path of a configuration file; nothing is looked at on disk.
std::string config_home_file(std::string_view home, std::string_view file_name);

// The existing copies of a configuration file, the per-user copy first.
text_list config_search(std::string_view home, std::string_view file_name);

}  // namespace updater
