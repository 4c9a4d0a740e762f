// SPDX-License-Identifier: MIT
#pragma once
// Paths relative to the home directory, as the list file stores them, and their full form.

#include <optional>
#include <string>
#include <string_view>

namespace updater {

// The full path of a stored path: relative paths hang below the home directory.
std::string absolute_form(std::string_view home, std::string_view path);
// The same into `full`, whose storage a loop over many paths reuses.
void absolute_form_into(std::string_view home, std::string_view path, std::string& full);

// The path relative to `home` when it lies below it, else the path unchanged.
std::string home_relative_path(std::string_view home, std::string_view path);

// An absolute path with "." and ".." resolved as text, without repeated or final '/'; no link
// is looked at, and ".." at the root stays there.
std::string textual_form(std::string_view path);

// The path with every link resolved, when it exists.
[[nodiscard]] std::optional<std::string> real_path(const std::string& path);

// The home as the password entry gives it, and the path it resolves to, looked up once at the
// first entry that needs it.
struct home_directory {
    std::string given;  // in textual form
    std::optional<std::string> resolved;
    bool resolved_looked_up = false;
    std::string full_form;  // storage that each place_in_home reuses
};

home_directory home_directory_of(std::string_view home);

// Where a stored path lies in the home: its place relative to the home, empty for the home
// itself, when the path with "." and ".." resolved as text lies under the home as given or
// under the home's resolved path; nothing for a path outside, which is the user's own.
std::optional<std::string> place_in_home(home_directory& home, std::string_view stored);

// Whether the stored path, resolved as text, lies under the home as given rather than only
// under its resolved path.
bool written_with_given_home(const home_directory& home, std::string_view stored);

}  // namespace updater
