// SPDX-License-Identifier: MIT
#pragma once
// Start-up and the fixed order of a run.

#include <optional>
#include <string>

namespace updater {

// The catalogue base directory: the built-in one, else the first XDG_DATA_DIRS element's.
std::optional<std::string> catalogue_directory(const char* built_in);

// Sets up locale and text domain, takes the command line, runs, and exits with the run's
// status: the run's state is never taken apart, however large its list.
[[noreturn]] void run_program(int argc, char** argv, const char* built_in_catalogue_dir);

}  // namespace updater
