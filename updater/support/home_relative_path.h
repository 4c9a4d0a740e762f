// SPDX-License-Identifier: MIT
#pragma once
// Paths relative to the home directory, as the list file stores them, and their full form.

#include <string>
#include <string_view>

namespace updater {

// The full path of a stored path: relative paths hang below the home directory.
std::string absolute_form(std::string_view home, std::string_view path);
// The same into `full`, whose storage a loop over many paths reuses.
void absolute_form_into(std::string_view home, std::string_view path, std::string& full);

// The path relative to `home` when it lies below it, else the path unchanged.
std::string home_relative_path(std::string_view home, std::string_view path);

}  // namespace updater
