#pragma once
// The per-user list file homeplaces.dirs, in shell syntax so that scripts can source it.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "dir_assignment.h"

namespace updater {

extern const std::string_view list_file_header;

// The assignment one line of the list file holds, if it holds one; a value whose closing
// quote is missing ends with the line.
std::optional<dir_assignment> parse_list_line(std::string_view line);

// Appends the assignments of a list file's lines to `list`, a path the writer split at its
// newlines joined again; false when a read error ended the file early.
bool read_list_lines(std::FILE* file, assignment_list& list);

// The line the writer produces for an assignment, newline included.
std::string format_list_line(const dir_assignment& assignment);

// Appends the assignments of the per-user list file; a missing file adds nothing.
void read_list_file();

// Replaces the list file (or the dummy target) in one rename; false, reported, on failure.
bool write_list_file();

}  // namespace updater
