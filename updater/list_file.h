#pragma once
// The per-user list file homeplaces.dirs, in shell syntax so that scripts can source it.

#include <optional>
#include <string>
#include <string_view>

#include "dir_assignment.h"

namespace updater {

extern const std::string_view list_file_header;

// The assignment one line of the list file holds, if it holds one.
std::optional<dir_assignment> parse_list_line(std::string_view line);

// The line the writer produces for an assignment, newline included.
std::string format_list_line(const dir_assignment& assignment);

// Appends the assignments of the per-user list file; a missing file adds nothing.
void read_list_file();

// Replaces the list file (or the dummy target) in one rename; false, reported, on failure.
bool write_list_file();

}  // namespace updater
