// SPDX-License-Identifier: MIT
#pragma once
// The line syntax of the list file homeplaces.dirs: shell assignments, so that scripts can
// source it. Pure functions on texts, shared by the reader, the writer and the fuzz targets.

#include <optional>
#include <string>
#include <string_view>

#include "formats/dir_assignment.h"

namespace updater {

extern const std::string_view list_file_header;

// The characters the shell would act on inside double quotes, which the writer escapes.
inline constexpr const char* shell_specials = "\\`$\"";

// The assignment one line of the list file holds, if it holds one; a value whose closing
// quote is missing ends with the line.
std::optional<dir_assignment> parse_list_line(std::string_view line);

// Appends the line the writer produces for an assignment, newline included: the path escaped
// for inside double quotes, and a `tail` kept from the line read after the closing quote.
void append_list_line(std::string_view name, std::string_view path, std::string& line,
                      std::string_view tail = {});

// That line alone.
std::string format_list_line(const dir_assignment& assignment);
std::string format_list_line(const assignment_view& assignment);

// Where the value of an assignment line begins: after the opening quote and the "$HOME/"
// before a relative path. Views into the line.
struct value_start {
    std::string_view name;
    std::string_view value;
    bool begins_as_written = false;  // the line begins as the writer begins one, up to the value
    const char* closing_quote = nullptr;  // the first unescaped double quote, if there is one
    bool escapes = false;                 // a backslash comes before it
    // Nothing but blanks and a comment follows the closing quote: a shell reads the line as
    // the assignment alone, as the list's readers do.
    bool in_form = true;
};
// None when the line holds no assignment.
std::optional<value_start> find_assignment_value(std::string_view line);

// An assignment line parsed where it lies: the name, a NUL, the unescaped path and a NUL, from
// where the name began in the line's own storage.
struct parsed_line {
    std::string_view name;
    std::string_view path;
    std::string_view tail;   // a comment after the closing quote, with the blanks before it
    bool closed = false;     // the closing quote was there
    bool continues = false;  // unclosed, and exactly what the writer writes up to the quote:
                             // the path may go on over the following lines
};
// `found` is what find_assignment_value gave for the line.
parsed_line parse_value_in_place(char* line, const value_start& found);

// A line a shell would take for a directory assignment, or for its name run as a command: an
// optional "export", then XDG_ and a word with _DIR at its end before any '='.
bool looks_like_assignment(std::string_view line);

// Appends the beginning of the comment that one line of a kept record of that kind, not_in_form
// or given_above, is written as: why the line is not read, or, for a later line of a path over
// several lines, only "# ".
void append_unread_prefix(kept_kind kind, std::string_view line, std::string& out);

// A comment or the beginning of an assignment: never a piece of a path.
bool never_a_path_piece(std::string_view line);

// What a following line adds to a path that goes on, after a newline: the piece, still
// escaped, and whether it closed the path; none when the line is not what the writer writes
// for a piece of a path.
struct path_piece {
    std::string_view escaped;
    bool closes = false;
};
std::optional<path_piece> written_path_piece(std::string_view line);

// Writes the piece unescaped from `out` on, which may be its own place, and returns the end.
char* unescape_piece(std::string_view piece, char* out);

}  // namespace updater
