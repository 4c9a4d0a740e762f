// SPDX-License-Identifier: MIT
#pragma once
// Line-by-line reading of the updater's text files, each line whole whatever its length.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace updater {

struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// Null, with errno set, when the file cannot be opened; with `follow_links` false a symbolic
// link fails too.
file_handle open_for_reading(const std::string& path, bool follow_links = true);

// The same for `name` in the open `directory`, never through a link.
file_handle open_for_reading_at(int directory, const std::string& name);

// The storage of the line last read, reused for the next one.
struct line_buffer {
    line_buffer() = default;
    line_buffer(const line_buffer&) = delete;
    line_buffer& operator=(const line_buffer&) = delete;
    ~line_buffer() { std::free(data); }

    char* data = nullptr;
    std::size_t capacity = 0;
};

// Grows the buffer to hold at least `size` bytes, keeping what it holds.
void reserve_room(line_buffer& buffer, std::size_t size);

// The next line without its newline, valid until the next read; false at the end of the file
// or on a read error, which std::ferror then tells apart. A line too long for the memory
// there is ends the run.
bool read_line(std::FILE* file, line_buffer& buffer, std::string_view& line);

// A stream of lines from which the line last read can be handed back, to be read again.
struct line_source {
    explicit line_source(std::FILE* stream) : file(stream) {}

    std::FILE* file;
    line_buffer buffer;
    std::string_view last;
    bool handed_back = false;
};

bool next_line(line_source& source, std::string_view& line);

// The line next_line gave last, which may be changed in place up to its NUL until the next read.
inline char* writable_line(line_source& source) {
    return source.buffer.data;
}

// Gives back the storage of the line last read, which is not to be handed back.
void release_line(line_source& source);

// The next call of next_line gives the line it gave last.
void hand_back(line_source& source);

}  // namespace updater
