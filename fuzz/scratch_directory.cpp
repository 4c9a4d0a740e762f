// SPDX-License-Identifier: MIT
#include "scratch_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "property_check.h"

namespace fuzzing {

namespace {

std::string made_directory;
pid_t maker = 0;

// Every input is written to a file and fsynced by the list writer: on a RAM file system
// that costs nothing, so the targets run at full speed there.
std::string base_directory() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && tmpdir[0] != '\0')
        return tmpdir;
    struct stat status {};
    if (stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

void remove_scratch_directory() {
    // Children forked by a target inherit this handler; only the maker cleans up.
    if (getpid() != maker)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(made_directory, ignored);
}

}  // namespace

const std::string& scratch_directory() {
    if (made_directory.empty()) {
        std::string pattern = base_directory() + "/brindle-fuzz-XXXXXX";
        require(mkdtemp(pattern.data()) != nullptr, "the scratch directory can be made");
        made_directory = pattern;
        maker = getpid();
        std::atexit(remove_scratch_directory);
    }
    return made_directory;
}

void write_scratch_file(const std::string& name, const unsigned char* data, std::size_t size) {
    const std::string path = scratch_directory() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr, "a scratch file can be opened");
    const bool written = std::fwrite(data, 1, size, file) == size;
    require(std::fclose(file) == 0 && written, "a scratch file can be written");
}

std::string read_whole_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    require(file.good(), "a written file can be read back");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace fuzzing
