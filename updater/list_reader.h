// SPDX-License-Identifier: MIT
#pragma once
// Reading the list file a line at a time, each line on its own but for a path the writer
// wrote over several lines.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "dir_assignment.h"
#include "line_reader.h"
#include "list_syntax.h"
#include "run_state.h"

namespace updater {

// The rest of a path that goes on over the lines that follow, up to the one its closing quote
// ends; none when a line on the way is not what the writer writes for a piece of a path.
// That line is handed back, to be read on its own.
std::optional<std::string> continue_written_path(line_source& source);

// Calls take(name, path) with each assignment of the file's lines, in file order, until it
// returns false; false when a read error ended the file early.
template <typename Take>
bool read_list_entries(std::FILE* file, Take&& take) {
    line_source source(file);
    std::string_view line;
    std::string path;  // reused: each record keeps an exact copy
    while (next_line(source, line)) {
        bool closed = true;
        std::optional<std::string_view> name = parse_assignment_line(line, path, closed);
        if (!name)
            continue;
        // The name lies in the line's buffer, which the next line is read into.
        owned_text kept_name(*name);
        // Only a line without its closing quote can go on over the next lines.
        if (!closed && opens_written_path(line, *name, path)) {
            if (std::optional<std::string> rest = continue_written_path(source))
                path += *rest;
        }
        if (!take(std::move(kept_name), path))
            return true;
    }
    return std::ferror(file) == 0;
}

// Appends the assignments of a list file's lines to `list`.
bool read_list_lines(std::FILE* file, assignment_list& list);

// Appends the assignments of the list file at `path`, never through a link; a missing file
// adds nothing, and one that cannot be read whole sets list_unreadable.
void read_list_file(run_state& run, const std::string& path);

// True when the list gives `path` back exactly as it was stored.
bool path_reads_back(std::string_view path);

}  // namespace updater
