// SPDX-License-Identifier: MIT
#pragma once
// Reading the list file: its text is read with read(2) and each line parsed where it lies,
// each on its own but for a path the writer wrote over several lines.

#include <algorithm>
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
    // The text it was read from, set when repeats() asked for it; for a path over several
    // lines, as the writer writes it.
    std::string_view line;
    std::string_view tail;  // a comment after the closing quote
};

// The line of a path over several lines as the writer writes it, without the final newline.
void line_as_written(std::string_view name, std::string_view path, std::string& line);

// The pieces that the lines from `at` on add to a path that goes on, up to the line its closing
// quote ends: where the line after them begins, or none when a line on the way, or the end of
// the text, comes first. Nothing is changed.
std::optional<char*> end_of_path_pieces(char* at, char* end);

// Appends the pieces of the lines [at, pieces_end) to the path that ends at `path_end`, each
// after a newline and unescaped, where they lie, and adds the NUL; returns the path's new end.
char* gather_path_pieces(char* path_end, char* at, char* pieces_end);

// Calls take(entry) with each assignment of the lines of [begin, end), in file order, until it
// returns false, and keep(text) with each line that gives none; false when take stopped the
// scan. Lines that wanted(text) refuses are kept unparsed: only a line whose key names an
// assignment can give one. repeats(name) tells whether the taker has the name already, and
// so needs the line as it stood. The text must end where a line ends, and where no path can
// go on past it.
template <typename Wanted, typename Take, typename Keep, typename Repeats>
bool scan_list_text(char* begin, char* end, Wanted&& wanted, Take&& take, Keep&& keep,
                    Repeats&& repeats) {
    std::string original;
    std::string written;
    char* at = begin;
    while (at != end) {
        text_line line = line_at(at, end);
        at = line.next;
        std::optional<value_start> found;
        if (wanted(line.text))
            found = find_assignment_value(line.text);
        if (!found) {
            keep(line.text);
            continue;
        }
        // Parsing lays the texts out over the line: a line that is to be kept is copied first.
        const bool kept_as_it_stood = repeats(found->name);
        if (kept_as_it_stood)
            original.assign(line.text);
        parsed_line parsed = parse_value_in_place(line.start, *found);
        read_assignment entry{parsed.name, parsed.path, {}, parsed.tail};
        if (kept_as_it_stood)
            entry.line = original;
        // The pieces of a path whose closing quote never came, kept as lines of their own.
        char* const pieces_begin = at;
        char* pieces_end = at;
        if (parsed.continues) {
            if (std::optional<char*> closed = end_of_path_pieces(at, end)) {
                char* path_end = gather_path_pieces(
                    line.start + (parsed.path.data() + parsed.path.size() - line.start), at,
                    *closed);
                entry.path = std::string_view(
                    parsed.path.data(), static_cast<std::size_t>(path_end - parsed.path.data()));
                at = *closed;
            } else {
                while (pieces_end != end) {
                    text_line piece = line_at(pieces_end, end);
                    if (!written_path_piece(piece.text))
                        break;
                    pieces_end = piece.next;
                }
            }
            if (kept_as_it_stood) {
                line_as_written(entry.name, entry.path, written);
                entry.line = written;
            }
        }
        if (!take(entry))
            return false;
        for (char* piece = pieces_begin; piece != pieces_end;) {
            text_line piece_line = line_at(piece, end);
            keep(piece_line.text);
            piece = piece_line.next;
        }
        if (pieces_end != pieces_begin)
            at = pieces_end;
    }
    return true;
}

// Where the text before the last line of [begin, end) that can never be a piece of a path
// ends, so that the text before it can be scanned on its own; none when there is no such line
// after the first.
std::optional<char*> end_of_whole_entries(char* begin, char* end);

// Reads the open list a block at a time, in constant memory, and hands take(entry) each
// assignment of the lines wanted(text) lets through, until it returns false; false, with
// errno set, on a read error.
template <typename Wanted, typename Take>
bool stream_list_entries(int descriptor, Wanted&& wanted, Take&& take) {
    block_reader reader{descriptor, {}, false};
    auto ignore = [](std::string_view) {};
    auto never = [](std::string_view) { return false; };
    std::size_t consumed = 0;
    for (;;) {
        if (!read_more(reader, consumed))
            return false;
        char* begin = reader.text.data.get();
        char* end = begin + reader.text.size;
        std::optional<char*> whole = reader.at_end ? end : end_of_whole_entries(begin, end);
        consumed = 0;
        if (whole) {
            if (!scan_list_text(begin, *whole, wanted, take, ignore, never))
                return true;
            consumed = static_cast<std::size_t>(*whole - begin);
        }
        if (reader.at_end)
            return true;
    }
}

// Appends the assignments of a list file's text to `list`, which holds the text from then on,
// and keeps there every other line but the writer's own header: a later line of a name, and a
// line a shell would read as an assignment that this list does not read, as comments that say
// so.
void read_list_text(read_text text, assignment_list& list);

// Reads the open list whole into `list`; false, with errno set, on a read error.
bool read_list_lines(int descriptor, assignment_list& list);

// True when the list gives `path` back exactly as it was stored.
bool path_reads_back(std::string_view path);

}  // namespace updater
