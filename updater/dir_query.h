// SPDX-License-Identifier: MIT
#pragma once
// xdg-homeplaces-dir: one directory's path from the user's list, for scripts.

#include <optional>
#include <string>
#include <string_view>

#include "run_state.h"

namespace updater {

// The absolute path the list gives `name`, else the home directory; reads, never writes.
// None, reported, when the list exists but cannot be read.
std::optional<std::string> queried_directory(run_state& run, std::string_view name);

// The whole program: a usage line and status 2 unless exactly one name is given.
int run_dir_query(int argc, char** argv);

}  // namespace updater
