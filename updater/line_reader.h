#pragma once
// Line-by-line reading of the updater's text files, each line whole whatever its length.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dir_assignment.h"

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

// Appends the assignment of every line that `parse` accepts.
void append_parsed_lines(std::FILE* file, std::optional<dir_assignment> (*parse)(std::string_view),
                         assignment_list& list);

}  // namespace updater
