// SPDX-License-Identifier: MIT
#include "dir_assignment.h"

namespace updater {

dir_assignment* find_assignment(assignment_list& list, std::string_view name) {
    for (dir_assignment& element : list) {
        if (element.name == name)
            return &element;
    }
    return nullptr;
}

void append_assignment(assignment_list& list, std::string_view name, std::string_view path) {
    list.push_back({name, path});
}

}  // namespace updater
