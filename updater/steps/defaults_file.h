// SPDX-License-Identifier: MIT
#pragma once
// The defaults file homeplaces.defaults: which directories a user should have.

#include <optional>
#include <string>
#include <string_view>

#include "formats/dir_assignment.h"
#include "steps/run_state.h"
#include "support/run_end.h"

namespace updater {

std::optional<dir_assignment> parse_defaults_line(std::string_view line);

enum class defaults_found { read, none, unreadable };

// Fills default_assignments from the first copy found, whose path goes into `first_copy`;
// says nothing of a missing or unreadable one.
[[nodiscard]] defaults_found load_defaults_file(run_state& run, std::string& first_copy);

// The same, giving back why the run ends when there is no copy or the first cannot be read.
[[nodiscard]] step_result read_defaults_file(run_state& run);

}  // namespace updater
