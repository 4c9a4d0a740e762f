// SPDX-License-Identifier: MIT
#pragma once
// The settings file homeplaces.conf: `enabled` and `filename_encoding`.

#include <string_view>

#include "steps/run_state.h"

namespace updater {

// Reads every copy, the per-user one last so that it has the last word.
void read_settings(run_state& run);

// Applies one line of a settings file to the run state.
void apply_settings_line(run_state& run, std::string_view line);

}  // namespace updater
