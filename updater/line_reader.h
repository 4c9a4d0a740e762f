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

// Null when the file cannot be opened.
file_handle open_for_reading(const std::string& path);

// The storage of the line last read, reused for the next one.
struct line_buffer {
    line_buffer() = default;
    line_buffer(const line_buffer&) = delete;
    line_buffer& operator=(const line_buffer&) = delete;
    ~line_buffer() { std::free(data); }

    char* data = nullptr;
    std::size_t capacity = 0;
};

// The next line without its newline, valid until the next read; false at the end of the file
// or on a read error, which std::ferror then tells apart.
bool read_line(std::FILE* file, line_buffer& buffer, std::string_view& line);

}  // namespace updater
