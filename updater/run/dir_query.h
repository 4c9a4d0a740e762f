// SPDX-License-Identifier: MIT
#pragma once
// xdg-homeplaces-dir: one directory's path from the user's list, or every one, for scripts.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// The absolute path the list gives `name`, else the home directory; reads, never writes.
// None, reported, when the list exists but cannot be read.
std::optional<std::string> queried_directory(std::string_view home, std::string_view name);

// What ends each name and each path of a listing: a tab and a newline, or a NUL after each
// for paths that may hold either.
struct listing_ends {
    char after_name;
    char after_path;
};

// Writes to `out`, as the list is read, each of its names once with the absolute path of the
// name's first entry, in list order; no list lists nothing. False, reported, when the list
// exists but cannot be read.
bool list_directories(std::string_view home, listing_ends ends, std::FILE* out);

// The whole program: a usage line and status 2 unless one name or --all [--null] is given.
int run_dir_query(int argc, char** argv);

}  // namespace updater
