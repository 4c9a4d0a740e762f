// SPDX-License-Identifier: MIT
#include "list_reader.h"

#include <cerrno>
#include <utility>

#include "memory_refusal.h"
#include "text_arena.h"

namespace updater {

void continue_written_path(line_source& source, line_buffer& continued, std::size_t& size) {
    std::size_t kept = size;
    std::string_view line;
    bool closed = false;
    while (!closed && next_line(source, line)) {
        std::optional<path_piece> piece = written_path_piece(line);
        if (!piece) {
            hand_back(source);
            break;
        }
        reserve_room(continued, size + piece->escaped.size() + 2);
        continued.data[size++] = '\n';
        size = static_cast<std::size_t>(unescape_piece(piece->escaped, continued.data + size) -
                                        continued.data);
        closed = piece->closes;
    }
    if (!closed)
        size = kept;
    continued.data[size] = '\0';
}

bool read_list_lines(std::FILE* file, assignment_list& list) {
    return read_list_entries(file, [&list](read_assignment& entry) {
        std::size_t size = entry.name.size() + entry.path.size() + 2;
        // A long line's buffer becomes its element rather than being copied; the list shrinks
        // it to the texts, so room that a longer line before it left is given back.
        if (entry.storage != nullptr && size > text_arena::large_pair) {
            entry.storage->capacity = 0;
            list.adopt(std::exchange(entry.storage->data, nullptr), entry.name, entry.path);
        } else {
            list.append(entry.name, entry.path);
        }
        return true;
    });
}

void read_list_file(run_state& run, std::FILE* file, int open_error) {
    if (file == nullptr) {
        // A missing file is a first run; any other failure hides lines that must survive.
        if (open_error != ENOENT && open_error != ENOTDIR)
            run.list_unreadable = true;
        return;
    }
    if (!read_list_lines(file, run.current_assignments))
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
