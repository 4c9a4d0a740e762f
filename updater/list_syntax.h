// SPDX-License-Identifier: MIT
#pragma once
// The line syntax of the list file homeplaces.dirs: shell assignments, so that scripts can
// source it. Pure functions on texts, shared by the reader, the writer and the fuzz targets.

#include <optional>
#include <string>
#include <string_view>

#include "dir_assignment.h"

namespace updater {

extern const std::string_view list_file_header;

// The assignment one line of the list file holds, if it holds one; a value whose closing
// quote is missing ends with the line.
std::optional<dir_assignment> parse_list_line(std::string_view line);

// The line the writer produces for an assignment, newline included.
std::string format_list_line(const dir_assignment& assignment);

// Appends that line to `line`.
void append_list_line(std::string_view name, const char* path, std::string& line);

// The name of an assignment line, its value unescaped into `path`, and in `closed` whether its
// closing quote was there; none when the line holds no assignment.
std::optional<std::string_view> parse_assignment_line(std::string_view line, std::string& path,
                                                      bool& closed);

// A comment or the beginning of an assignment: never a piece of a path.
bool stands_on_its_own(std::string_view line);

// An unclosed line that is exactly what the writer writes for its assignment, up to the quote:
// its path may go on over the following lines.
bool opens_written_path(std::string_view line, std::string_view name, const std::string& path);

// What a following line adds to a path that goes on: a newline and the line's piece, and
// whether the piece closed the path; none when the line is not what the writer writes for a
// piece of a path.
struct path_piece {
    std::string text;
    bool closes = false;
};
std::optional<path_piece> written_path_piece(std::string_view line);

}  // namespace updater
