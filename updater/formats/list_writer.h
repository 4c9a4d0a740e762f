// SPDX-License-Identifier: MIT
#pragma once
// The text the list file is written as: the writer's header, each assignment's line, and the
// user's other lines in their place.

#include <string>

#include "formats/dir_assignment.h"

namespace updater {

std::string list_file_text(const assignment_list& list);

}  // namespace updater
