#pragma once
// The unit of the list file and the defaults file: a directory name and where it is.

#include <string>
#include <string_view>
#include <vector>

namespace updater {

struct dir_assignment {
    std::string name;  // DESKTOP in XDG_DESKTOP_DIR; compared byte for byte
    std::string path;  // absolute when it begins with '/', else relative to the home directory

    bool operator==(const dir_assignment&) const = default;
};

// In insertion order; names may repeat and lookups see the first.
using assignment_list = std::vector<dir_assignment>;

using text_list = std::vector<std::string>;

dir_assignment* find_assignment(assignment_list& list, std::string_view name);

void append_assignment(assignment_list& list, std::string name, std::string path);

}  // namespace updater
