// SPDX-License-Identifier: MIT
#pragma once
// The text the list file is written as: the writer's header, each assignment's line, and the
// user's other lines in their place.

#include <functional>
#include <string_view>

#include "formats/dir_assignment.h"

namespace updater {

// Takes the text a piece at a time, so that a long list is never held twice.
using text_sink = std::function<void(std::string_view)>;

void write_list_text(const assignment_list& list, const text_sink& put);

}  // namespace updater
