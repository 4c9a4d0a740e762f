// SPDX-License-Identifier: MIT
#pragma once
// A folder's rename as one line of a notification: its current name, then its new one.

#include <string>

namespace companion {

struct folder_rename {
    std::string current;  // the folder's name now, as the user sees it
    std::string next;     // its name in the session's language
};

std::string rename_line(const folder_rename& folder);

}  // namespace companion
