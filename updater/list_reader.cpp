// SPDX-License-Identifier: MIT
#include "list_reader.h"

#include <cerrno>
#include <utility>

#include "memory_refusal.h"
#include "text_arena.h"

namespace updater {

std::optional<std::string> continue_written_path(line_source& source) {
    std::string rest;
    std::string_view line;
    while (next_line(source, line)) {
        std::optional<path_piece> piece = written_path_piece(line);
        if (!piece) {
            hand_back(source);
            return std::nullopt;
        }
        rest += piece->text;
        if (piece->closes)
            return rest;
    }
    return std::nullopt;
}

bool read_list_lines(std::FILE* file, assignment_list& list) {
    return read_list_entries(file, [&list](read_assignment& entry) {
        std::size_t size = entry.name.size() + entry.path.size() + 2;
        // A long line's buffer becomes its element rather than being copied, unless most of
        // the buffer is room that a longer line before it left.
        if (entry.storage != nullptr && size > text_arena::large_pair &&
            entry.storage->capacity / 2 <= size) {
            entry.storage->capacity = 0;
            list.adopt(std::exchange(entry.storage->data, nullptr), entry.name, entry.path);
        } else {
            list.append(entry.name, entry.path);
        }
        return true;
    });
}

void read_list_file(run_state& run, const std::string& path) {
    file_handle file = open_for_reading(path, false);
    if (!file) {
        // A missing file is a first run; any other failure hides lines that must survive.
        if (errno != ENOENT && errno != ENOTDIR)
            run.list_unreadable = true;
        return;
    }
    if (!read_list_lines(file.get(), run.current_assignments))
        run.list_unreadable = true;
}

bool path_reads_back(std::string_view path) {
    std::string line = format_list_line(dir_assignment{"X", path});
    std::FILE* file = fmemopen(line.data(), line.size(), "r");
    if (file == nullptr)
        out_of_memory();
    assignment_list list;
    read_list_lines(file, list);
    std::fclose(file);
    return list.size() == 1 && list[0].path == path;
}

}  // namespace updater
