// SPDX-License-Identifier: MIT
#include "support/directory_paths.h"

#include <sys/stat.h>

#include <cerrno>

namespace updater {

namespace {

bool make_one_directory(const char* path) {
    return mkdir(path, 0755) == 0 || errno == EEXIST;
}

}  // namespace

bool is_directory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool create_directory_path(const std::string& path) {
    std::string partial = path;
    std::size_t i = 0;
    while (i < partial.size()) {
        while (i < partial.size() && partial[i] == '/')
            ++i;
        while (i < partial.size() && partial[i] != '/')
            ++i;
        if (i < partial.size()) {
            partial[i] = '\0';
            bool made = make_one_directory(partial.c_str());
            partial[i] = '/';
            if (!made)
                return false;
        }
    }
    return make_one_directory(partial.c_str());
}

}  // namespace updater
