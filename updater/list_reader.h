// SPDX-License-Identifier: MIT
#pragma once
// Reading the list file a line at a time, each line on its own but for a path the writer
// wrote over several lines.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "dir_assignment.h"
#include "line_reader.h"
#include "list_syntax.h"
#include "run_state.h"
#include "text_utilities.h"

namespace updater {

// Appends to the `size` bytes of `continued` the rest of a path that goes on over the lines
// that follow, up to the one its closing quote ends, and adds the NUL; the path is left as it
// was when a line on the way is not what the writer writes for a piece of a path. That line is
// handed back, to be read on its own. Returns where the pieces gathered end: past `size` when
// the file ended before the closing quote, the pieces then following the NUL, unescaped and
// separated by newlines.
std::size_t continue_written_path(line_source& source, line_buffer& continued, std::size_t& size);

// One assignment as the reader found it, each text followed by a NUL. When `storage` is set,
// both texts lie in its block, which the taker may keep by taking the block out.
struct read_assignment {
    std::string_view name;
    std::string_view path;
    line_buffer* storage = nullptr;
    // The text it was read from, set when repeats() or the name asked for it; for a path over
    // several lines, as the writer writes it.
    std::string_view line;
    std::string_view tail;  // a comment after the closing quote
};

// The line of a path over several lines as the writer wrote it, without the final newline.
void written_form_of(std::string_view name, std::string_view path, std::string& line);

// Hands keep(text, looks_like_assignment) the lines of a path whose closing quote never came
// (`pieces` as continue_written_path leaves them), each as it stood in the file and as it
// reads on its own once the path before it is closed.
template <typename Keep>
void keep_unclosed_pieces(std::string_view pieces, Keep&& keep) {
    std::string piece;
    while (!pieces.empty()) {
        std::size_t newline = pieces.find('\n');
        std::string_view unescaped = pieces.substr(0, newline);
        pieces.remove_prefix(newline == std::string_view::npos ? pieces.size() : newline + 1);
        std::string unescaped_text(unescaped);
        piece.clear();
        put_escaped(unescaped_text.c_str(), [&piece](std::string_view run) { piece.append(run); });
        keep(std::string_view(piece), looks_like_assignment(piece));
    }
}

// Calls take(entry) with each assignment of the file's lines, in file order, until it returns
// false, and keep(text, looks_like_assignment) with each line that gives none; false when a
// read error ended the file early. repeats(name) tells whether
// the taker has the name already, and so needs the line as it stood.
template <typename Take, typename Keep, typename Repeats>
bool read_list_entries(std::FILE* file, Take&& take, Keep&& keep, Repeats&& repeats) {
    line_source source(file);
    std::string_view line;
    // A path written over several lines, gathered with its name after the pieces are read
    // into the line's buffer.
    line_buffer continued;
    // The line as it stood, before it is parsed in place.
    line_buffer original;
    std::string written;
    while (next_line(source, line)) {
        std::optional<std::string_view> name = assignment_name(line);
        if (!name) {
            keep(line, looks_like_assignment(line));
            continue;
        }
        // Parsing unescapes in place: a line that is to be kept is copied first.
        const bool kept_as_it_stood = repeats(*name);
        std::string_view as_read;
        if (kept_as_it_stood) {
            reserve_room(original, line.size() + 1);
            std::memcpy(original.data, line.data(), line.size() + 1);
            as_read = std::string_view(original.data, line.size());
        }
        std::optional<parsed_line> parsed = parse_line_in_place(writable_line(source), line.size());
        if (!parsed)
            continue;  // never: the line has a name
        read_assignment entry{parsed->name, parsed->path, &source.buffer, as_read, parsed->tail};
        std::size_t unclosed_end = 0;
        if (parsed->continues) {
            std::size_t name_size = parsed->name.size();
            std::size_t size = name_size + 1 + parsed->path.size();
            reserve_room(continued, size + 1);
            std::memcpy(continued.data, parsed->name.data(), name_size + 1);
            std::memcpy(continued.data + name_size + 1, parsed->path.data(), parsed->path.size());
            unclosed_end = continue_written_path(source, continued, size);
            if (unclosed_end == size)
                unclosed_end = 0;
            // The pieces are all in; a long last one need not stay beside them.
            if (!source.handed_back)
                release_line(source);
            entry = {std::string_view(continued.data, name_size),
                     std::string_view(continued.data + name_size + 1, size - name_size - 1),
                     &continued,
                     {},
                     {}};
            if (kept_as_it_stood) {
                written_form_of(entry.name, entry.path, written);
                entry.line = written;
            }
        }
        // Copied: the taker may take the block they lie in.
        std::string pieces;
        if (unclosed_end != 0) {
            // Past the path's NUL, which replaced the first piece's newline.
            std::size_t first = entry.path.size() + entry.name.size() + 2;
            pieces.assign(continued.data + first, unclosed_end - first);
        }
        if (!take(entry))
            return true;
        keep_unclosed_pieces(pieces, keep);
    }
    return std::ferror(file) == 0;
}

// Appends the assignments of a list file's lines to `list`, and keeps there every other line but
// the writer's own header: a later line of a name, and a line a shell would read as an
// assignment that this list does not read, as comments that say so.
bool read_list_lines(std::FILE* file, assignment_list& list);

// Appends the assignments of the open list `file`; when it is null, `open_error` says why. A
// missing file adds nothing, and one that cannot be read whole sets list_unreadable.
void read_list_file(run_state& run, std::FILE* file, int open_error);

// True when the list gives `path` back exactly as it was stored.
bool path_reads_back(std::string_view path);

}  // namespace updater
