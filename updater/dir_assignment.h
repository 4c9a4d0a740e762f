// SPDX-License-Identifier: MIT
#pragma once
// The unit of the list file and the defaults file: a directory name and where it is.

#include <string>
#include <string_view>
#include <vector>

#include "owned_text.h"

namespace updater {

struct dir_assignment {
    owned_text name;  // DESKTOP in XDG_DESKTOP_DIR; compared byte for byte
    owned_text path;  // absolute when it begins with '/', else relative to the home directory

    bool operator==(const dir_assignment&) const = default;
};
// Two pointers: a million records take 16 MB beside their texts.
static_assert(sizeof(dir_assignment) == 2 * sizeof(void*));

// In insertion order; names may repeat and lookups see the first.
using assignment_list = std::vector<dir_assignment>;

dir_assignment* find_assignment(assignment_list& list, std::string_view name);

void append_assignment(assignment_list& list, std::string_view name, std::string_view path);

}  // namespace updater
