// SPDX-License-Identifier: MIT
#pragma once
// The defaults file homeplaces.defaults: which directories a user should have.

#include <optional>
#include <string_view>

#include "formats/dir_assignment.h"
#include "steps/run_state.h"

namespace updater {

std::optional<dir_assignment> parse_defaults_line(std::string_view line);

// Fills default_assignments from the first copy found; ends the run when there is none.
void read_defaults_file(run_state& run);

}  // namespace updater
