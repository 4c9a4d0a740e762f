// SPDX-License-Identifier: MIT
#include "list_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "memory_refusal.h"
#include "text_arena.h"

namespace updater {

std::size_t continue_written_path(line_source& source, line_buffer& continued, std::size_t& size) {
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
    std::size_t gathered = size;
    if (!closed)
        size = kept;
    continued.data[size] = '\0';
    return gathered;
}

void written_form_of(std::string_view name, std::string_view path, std::string& line) {
    line.clear();
    append_list_line(name, std::string(path).c_str(), line);
    line.pop_back();
}

namespace {

// The writer's header at the top of the file, which the writer puts there afresh: its lines
// are held back until they are seen whole, and kept as the user's when they are not.
struct header_match {
    std::size_t matched = 0;  // bytes of the header seen so far
    bool done = false;
};

// True when the line is the header's next one, and so not kept yet.
bool holds_back(header_match& header, std::string_view line) {
    if (header.done)
        return false;
    std::string_view rest = list_file_header.substr(header.matched);
    if (rest.starts_with(line) && rest.size() > line.size() && rest[line.size()] == '\n') {
        header.matched += line.size() + 1;
        header.done = header.matched == list_file_header.size();
        return true;
    }
    return false;
}

// Each line of the text, which may span several, kept before the next element.
void keep_each_line(assignment_list& list, std::string_view text) {
    for (;;) {
        std::size_t newline = text.find('\n');
        list.keep_line(list.size(), text.substr(0, newline));
        if (newline == std::string_view::npos)
            return;
        text.remove_prefix(newline + 1);
    }
}

// Keeps the header lines held back, once something else comes before the header is whole.
void give_up_header(header_match& header, assignment_list& list) {
    if (header.done)
        return;
    header.done = true;
    if (header.matched > 0)
        keep_each_line(list, list_file_header.substr(0, header.matched - 1));
}

// The names a list has read, by the index of the element that holds each, in a table found by
// the standard library's hash of the name.
struct read_names {
    // Element index + 1, 0 for a free slot: four bytes a name, as no list comes near 2^32 lines.
    std::vector<std::uint32_t> slots;
    std::size_t used = 0;
};

std::uint32_t& slot_of(read_names& names, const assignment_list& list, std::string_view name) {
    std::size_t mask = names.slots.size() - 1;
    for (std::size_t i = std::hash<std::string_view>{}(name)&mask;; i = (i + 1) & mask) {
        std::uint32_t& slot = names.slots[i];
        if (slot == 0 || list.name_at(slot - 1) == name)
            return slot;
    }
}

bool has_name(read_names& names, const assignment_list& list, std::string_view name) {
    return !names.slots.empty() && slot_of(names, list, name) != 0;
}

// The name of `element`, which the table does not hold yet, goes in.
void add_name(read_names& names, const assignment_list& list, std::size_t element) {
    std::string_view name = list.name_at(element);
    if (2 * (names.used + 1) > names.slots.size()) {
        std::vector<std::uint32_t> old = std::exchange(names.slots, {});
        names.slots.assign(std::max<std::size_t>(16, 2 * old.size()), 0);
        for (std::uint32_t slot : old) {
            if (slot != 0)
                slot_of(names, list, list.name_at(slot - 1)) = slot;
        }
    }
    slot_of(names, list, name) = static_cast<std::uint32_t>(element + 1);
    ++names.used;
}

}  // namespace

bool read_list_lines(std::FILE* file, assignment_list& list) {
    header_match header;
    read_names names;
    std::string comment;
    auto keep = [&](std::string_view text, bool assignment_like) {
        if (holds_back(header, text))
            return;
        give_up_header(header, list);
        if (assignment_like) {
            comment = unread_comment(unread_reason::not_in_form, {}, text);
            text = comment;
        }
        keep_each_line(list, text);
    };
    auto take = [&](read_assignment& entry) {
        give_up_header(header, list);
        if (has_name(names, list, entry.name)) {
            keep_each_line(list,
                           unread_comment(unread_reason::given_above, entry.name, entry.line));
            return true;
        }
        std::size_t element = list.size();
        if (!entry.tail.empty())
            list.keep_tail(element, entry.tail);
        std::size_t size = entry.name.size() + entry.path.size() + 2;
        // A long line's buffer becomes its element rather than being copied; the list shrinks
        // it to the texts, so room that a longer line before it left is given back.
        if (entry.storage != nullptr && size > text_arena::large_pair) {
            entry.storage->capacity = 0;
            list.adopt(std::exchange(entry.storage->data, nullptr), entry.name, entry.path);
        } else {
            list.append(entry.name, entry.path);
        }
        add_name(names, list, element);
        return true;
    };
    auto repeats = [&](std::string_view name) { return has_name(names, list, name); };
    bool read = read_list_entries(file, take, keep, repeats);
    give_up_header(header, list);
    return read;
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
