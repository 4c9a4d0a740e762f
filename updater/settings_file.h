#pragma once
// The settings file homeplaces.conf: `enabled` and `filename_encoding`.

#include <string_view>

namespace updater {

// Reads every copy, the per-user one last so that it has the last word.
void read_settings();

// Applies one line of a settings file to the run state.
void apply_settings_line(std::string_view line);

}  // namespace updater
