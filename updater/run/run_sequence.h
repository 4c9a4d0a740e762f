// SPDX-License-Identifier: MIT
#pragma once
// Start-up and the fixed order of a run.

#include <optional>
#include <string>

#include "steps/rename_report.h"
#include "steps/run_state.h"

namespace updater {

// The catalogue base directory: the built-in one, else the first XDG_DATA_DIRS element's.
std::optional<std::string> catalogue_directory(const char* built_in);

// Sets the locale from the environment and binds the text domain to the catalogue directory;
// false when the environment's locale is not installed.
bool start_up(const char* built_in_catalogue_dir);

// The steps of a run after the command line, over a state with its home and options; its exit
// status. `renamed`, when given, gets what renaming the folders did.
int run_steps(run_state& run, rename_report* renamed = nullptr);

// Sets up locale and text domain, takes the command line, runs, and exits with the run's
// status: the run's state is never taken apart, however large its list.
[[noreturn]] void run_program(int argc, char** argv, const char* built_in_catalogue_dir);

}  // namespace updater
