// SPDX-License-Identifier: MIT
#pragma once
// Reading the list file's text: each line parsed where it lies, each on its own but for a path
// the writer wrote over several lines.

#include <optional>
#include <string>
#include <string_view>

#include "formats/dir_assignment.h"
#include "formats/list_syntax.h"
#include "support/line_reader.h"

namespace updater {

// One assignment as the reader found it, each text followed by a NUL where its line lay.
struct read_assignment {
    std::string_view name;
    std::string_view path;
    std::string_view tail;           // a comment after the closing quote
    std::string_view unclosed_line;  // the line as it was, when its quote never closes
};

// The pieces that the lines from `at` on add to a path that goes on, up to the line its closing
// quote ends: where the line after them begins, or none when a line on the way, or the end of
// the text, comes first. Nothing is changed.
std::optional<char*> end_of_path_pieces(char* at, char* end);

// Appends the pieces of the lines [at, pieces_end) to the path that ends at `path_end`, each
// after a newline and unescaped, where they lie, and adds the NUL; returns the path's new end.
char* gather_path_pieces(char* path_end, char* at, char* pieces_end);

// Where the lines from `at` on end that a later line of a name, `line`, holds: its own, and
// those of its path when the path goes on over them to a closing quote. Nothing is changed;
// `scratch` is storage to parse a copy of the line in.
char* end_of_repeated_entry(const text_line& line, char* end, std::string& scratch);

// Whether the path of the entry on `line` may go on over the lines after it, as the writer
// writes a path with a newline in it.
bool path_may_go_on(std::string_view line);

// Calls take(entry) with each assignment of the lines of [begin, end), in file order, until it
// returns false, and keep(text, kind) with each other line, its bytes all kept: as it stands;
// not in the list's form, for a line with more than a comment after its closing quote; or, for
// a later line of a name that repeats(name) says the taker has already, with the lines of its
// path, as given above. Lines that wanted(text) refuses are kept unparsed: only a line whose
// key names an assignment can give one, and never one with a NUL byte in it, which no path
// holds. The text must end where a line ends, and where no path can go on past it.
template <typename Wanted, typename Take, typename Keep, typename Repeats>
bool scan_list_text(char* begin, char* end, Wanted&& wanted, Take&& take, Keep&& keep,
                    Repeats&& repeats) {
    std::string scratch;
    std::string unclosed;
    char* at = begin;
    while (at != end) {
        // Whole, NUL bytes and all: the bytes of a line that is kept are written back.
        text_line line = line_at(at, end, false);
        at = line.next;
        std::optional<value_start> found;
        if (wanted(line.text) && line.text.find('\0') == std::string_view::npos)
            found = find_assignment_value(line.text);
        if (!found) {
            keep(line.text, kept_kind::as_it_stands);
            continue;
        }
        if (!found->in_form) {
            keep(line.text, kept_kind::not_in_form);
            continue;
        }
        if (repeats(found->name)) {
            // Kept as it stood: its lines are never parsed where they lie.
            char* const entry_end = end_of_repeated_entry(line, end, scratch);
            keep(std::string_view(line.start,
                                  static_cast<std::size_t>(entry_end - line.start -
                                                           (entry_end[-1] == '\n' ? 1 : 0))),
                 kept_kind::given_above);
            at = entry_end;
            continue;
        }
        // Parsing takes the line apart: one without a closing quote is kept as it was too.
        if (found->closing_quote == nullptr)
            unclosed.assign(line.text);
        parsed_line parsed = parse_value_in_place(line.start, *found);
        read_assignment entry{parsed.name, parsed.path, parsed.tail, {}};
        if (!parsed.closed)
            entry.unclosed_line = unclosed;
        // A path whose closing quote never comes ends with its first line: the lines after it
        // are read as lines of their own.
        if (parsed.continues) {
            if (std::optional<char*> closed = end_of_path_pieces(at, end)) {
                char* path_end = gather_path_pieces(
                    line.start + (parsed.path.data() + parsed.path.size() - line.start), at,
                    *closed);
                entry.path = std::string_view(
                    parsed.path.data(), static_cast<std::size_t>(path_end - parsed.path.data()));
                entry.unclosed_line = {};
                at = *closed;
            }
        }
        if (!take(entry))
            return false;
    }
    return true;
}

// Appends the assignments of a list file's text to `list`, which holds the text from then on,
// and keeps there every other line but the writer's own header: a later line of a name, and a
// line a shell would read as an assignment that this list does not read, to be written as
// comments that say so, unless a comment there would break the shell construct they stand in.
void read_list_text(std::string text, assignment_list& list);

// Whether a rewrite would make comments of lines that a shell reads and the list does not: a
// later line of a name, or a line that looks like an entry and is not in the list's form.
bool holds_unread_lines(const assignment_list& list);

// True when the list gives `path` back exactly as it was stored.
bool path_reads_back(std::string_view path);

}  // namespace updater
