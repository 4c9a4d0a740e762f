#include "dir_assignment.h"

#include <utility>

namespace updater {

dir_assignment* find_assignment(assignment_list& list, std::string_view name) {
    for (dir_assignment& element : list) {
        if (element.name == name)
            return &element;
    }
    return nullptr;
}

void append_assignment(assignment_list& list, std::string name, std::string path) {
    list.push_back({std::move(name), std::move(path)});
}

}  // namespace updater
