#pragma once
// The per-user list file homeplaces.dirs, in shell syntax so that scripts can source it.

#include <optional>
#include <string>
#include <string_view>

#include "dir_assignment.h"

namespace updater {

extern const std::string_view list_file_header;

struct list_line_start {
    std::string_view name;
    std::string_view value;  // from the path's first character to the end of the line
};

// The name and the beginning of the value of an assignment line, if it is one.
std::optional<list_line_start> parse_list_line_start(std::string_view line);

// The first double quote that no backslash escapes, or npos.
std::size_t find_closing_quote(std::string_view text);

// The assignment one line of the list file holds, if it holds one.
std::optional<dir_assignment> parse_list_line(std::string_view line);

// The line the writer produces for an assignment, newline included.
std::string format_list_line(const dir_assignment& assignment);

// Appends the assignments of the per-user list file; a missing file adds nothing.
void read_list_file();

// Replaces the list file (or the dummy target) in one rename; false, reported, on failure.
bool write_list_file();

}  // namespace updater
