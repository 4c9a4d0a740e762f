#pragma once
// Where the updater's files are: the home directory and the XDG configuration directories.

#include <optional>
#include <string>
#include <string_view>

#include "dir_assignment.h"

namespace updater {

// Fills home_dir from the password database, else from HOME; may leave it absent.
const std::optional<std::string>& resolve_home();

// home_dir, resolved at first need; ends the run when there is none.
std::string_view home_directory();

// The per-user path of a configuration file; nothing is looked at on disk.
std::string config_home_file(std::string_view file_name);

text_list split_colon_list(const char* text);

// The existing copies of a configuration file, the per-user copy first.
text_list config_search(std::string_view file_name);

bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);

}  // namespace updater
