// SPDX-License-Identifier: MIT
#pragma once
// Temporary directories and small file helpers for tests.

#include <sys/types.h>

#include <optional>
#include <string>

namespace testing_support {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end.
struct temp_dir {
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    std::string path;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Writes a file, creating missing parent directories; aborts the test on failure.
void write_file(const std::string& path, const std::string& content, mode_t mode = 0644);
std::optional<std::string> read_file(const std::string& path);
void make_directories(const std::string& path, mode_t mode = 0755);
bool is_directory(const std::string& path);
bool exists(const std::string& path);
// Permission bits of a path, or -1 when it cannot be examined.
int file_mode(const std::string& path);

}  // namespace testing_support
