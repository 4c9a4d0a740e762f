// SPDX-License-Identifier: MIT
#include "support/home_relative_path.h"

namespace updater {

std::string absolute_form(std::string_view home, std::string_view path) {
    std::string full;
    absolute_form_into(home, path, full);
    return full;
}

void absolute_form_into(std::string_view home, std::string_view path, std::string& full) {
    full.clear();
    if (!path.starts_with('/'))
        full.append(home).append("/");
    full.append(path);
}

std::string home_relative_path(std::string_view home, std::string_view path) {
    if (!path.starts_with(home))
        return std::string(path);
    std::string_view rest = path.substr(home.size());
    // The home's text must end at a component boundary: /home/anna is not below /home/ann.
    if (!rest.empty() && !rest.starts_with('/') && !home.ends_with('/'))
        return std::string(path);
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    return std::string(rest);
}

}  // namespace updater
