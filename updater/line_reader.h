#pragma once
// Line-by-line reading of the updater's text files, each line whole whatever its length.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dir_assignment.h"

namespace updater {

struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// Null when the file cannot be opened.
file_handle open_for_reading(const std::string& path);

struct file_lines {
    file_lines() = default;
    file_lines(const file_lines&) = delete;  // the lines point into content
    file_lines& operator=(const file_lines&) = delete;

    std::string content;
    std::vector<std::string_view> lines;  // without their newlines
};

// Reads the whole file; false when a read error ended it early.
bool read_lines(std::FILE* file, file_lines& into);

// Appends the assignment of every line that `parse` accepts.
void append_parsed_lines(std::FILE* file, std::optional<dir_assignment> (*parse)(std::string_view),
                         assignment_list& list);

}  // namespace updater
