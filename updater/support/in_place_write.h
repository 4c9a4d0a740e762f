// SPDX-License-Identifier: MIT
#pragma once
// Writing a text into the terminal, pipe or device a target names, which a rename would take
// away from everyone else.

#include <string_view>

#include "support/resolved_target.h"

namespace updater {

// Writes the text into the target that was looked at, and only into that one; false when it
// cannot be opened, is another user's, or a write fails.
bool write_in_place(const resolved_target& target, std::string_view text);

// Writes the text to the descriptor, which is closed; false when a write or the close fails.
bool write_and_close(int descriptor, std::string_view text);

}  // namespace updater
