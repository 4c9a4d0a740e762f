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

namespace updater {

// Appends to the `size` bytes of `continued` the rest of a path that goes on over the lines
// that follow, up to the one its closing quote ends, and adds the NUL; the path is left as it
// was when a line on the way is not what the writer writes for a piece of a path. That line is
// handed back, to be read on its own.
void continue_written_path(line_source& source, line_buffer& continued, std::size_t& size);

// One assignment as the reader found it, each text followed by a NUL. When `storage` is set,
// both texts lie in its block, which the taker may keep by taking the block out.
struct read_assignment {
    std::string_view name;
    std::string_view path;
    line_buffer* storage = nullptr;
};

// Calls take(entry) with each assignment of the file's lines, in file order, until it returns
// false; false when a read error ended the file early.
template <typename Take>
bool read_list_entries(std::FILE* file, Take&& take) {
    line_source source(file);
    std::string_view line;
    // A path written over several lines, gathered with its name after the pieces are read
    // into the line's buffer.
    line_buffer continued;
    while (next_line(source, line)) {
        std::optional<parsed_line> parsed = parse_line_in_place(writable_line(source), line.size());
        if (!parsed)
            continue;
        read_assignment entry{parsed->name, parsed->path, &source.buffer};
        if (parsed->continues) {
            std::size_t name_size = parsed->name.size();
            std::size_t size = name_size + 1 + parsed->path.size();
            reserve_room(continued, size + 1);
            std::memcpy(continued.data, parsed->name.data(), name_size + 1);
            std::memcpy(continued.data + name_size + 1, parsed->path.data(), parsed->path.size());
            continue_written_path(source, continued, size);
            // The pieces are all in; a long last one need not stay beside them.
            if (!source.handed_back)
                release_line(source);
            entry = {std::string_view(continued.data, name_size),
                     std::string_view(continued.data + name_size + 1, size - name_size - 1),
                     &continued};
        }
        if (!take(entry))
            return true;
    }
    return std::ferror(file) == 0;
}

// Appends the assignments of a list file's lines to `list`.
bool read_list_lines(std::FILE* file, assignment_list& list);

// Appends the assignments of the open list `file`; when it is null, `open_error` says why. A
// missing file adds nothing, and one that cannot be read whole sets list_unreadable.
void read_list_file(run_state& run, std::FILE* file, int open_error);

// True when the list gives `path` back exactly as it was stored.
bool path_reads_back(std::string_view path);

}  // namespace updater
