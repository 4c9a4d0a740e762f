#pragma once
// Line-by-line reading of the updater's text files, each line whole whatever its length.

#include <cstdio>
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

struct line_reader {
    explicit line_reader(std::FILE* file) : file(file) {}
    ~line_reader();
    line_reader(const line_reader&) = delete;
    line_reader& operator=(const line_reader&) = delete;

    // The next line without its newline, valid until the following call; false at the end.
    bool next(std::string_view& line);

    std::FILE* file;
    char* buffer = nullptr;
    std::size_t capacity = 0;
};

}  // namespace updater
