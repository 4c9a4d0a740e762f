// SPDX-License-Identifier: MIT
#include "common/sandbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

// Gives tests throwaway directories and the file operations they need inside them. A directory is
// made on construction and its tree is deleted on destruction, while the free functions work on
// any path they are given. Writers create parents first and set the mode last; the query helpers
// turn a failed lookup into false, -1 or an empty optional.
temp_dir::temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brindle-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        std::abort();
    }
    path = pattern;
}

temp_dir::~temp_dir() {
    // The error_code overloads keep a failed clean-up from throwing out of the destructor.
    std::error_code ec;
    // Tests may leave directories without write permission behind.
    std::filesystem::permissions(path, std::filesystem::perms::all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

void make_directories(const std::string& path, mode_t mode) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    ASSERT_FALSE(ec) << "cannot create " << path << ": " << ec.message();
    // The umask trims the mode at creation, so it is set again here, on the last directory only.
    chmod(path.c_str(), mode);
}

void write_file(const std::string& path, const std::string& content, mode_t mode) {
    auto slash = path.rfind('/');
    // For "/x" the slash is at 0 and the parent is the root, so nothing is created.
    if (slash != std::string::npos && slash > 0) {
        std::error_code ec;
        std::filesystem::create_directories(path.substr(0, slash), ec);
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(f) << "cannot write " << path;
    f << content;
    // Closing flushes the buffer, so a late write error shows in the check below.
    f.close();
    ASSERT_TRUE(f) << "cannot write " << path;
    chmod(path.c_str(), mode);
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symlink exists.
    return lstat(path.c_str(), &st) == 0;
}

int file_mode(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

}  // namespace testing_support
