// SPDX-License-Identifier: MIT
#pragma once
// A path turned once into an open directory and a name in it, walked a component at a time,
// so that whatever a name comes to mean later, the run reads and writes what it looked at.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "support/file_descriptor.h"

namespace updater {

struct resolved_target {
    file_descriptor directory;   // a path descriptor of the directory that holds `name`
    std::string name;            // never a link: the links on the way are followed
    std::string directory_text;  // the directory as messages name it: empty, or ending in '/'
    struct stat directory_status {};
    bool exists = false;
    struct stat status {};  // of what is at `name`, when it exists
    // The target is one of this process's open descriptors (/dev/stdout, /proc/self/fd/N):
    // written into as it is open, never opened again.
    int own_descriptor = -1;
    // 0 once resolved. EPERM: a link on the way belongs to another user, or the directory to
    // be made in does; `refused` then names it as the path walked it.
    int error = 0;
    std::string refused;
    bool directory_not_made = false;  // its missing directory could not be created

    bool resolved() const { return error == 0; }
    std::string path_beside(std::string_view file_name) const {
        return directory_text + std::string(file_name);
    }
};

// Whether the directory that holds the path's last component is made, mode 0700 and one
// level only, when it is missing.
enum class missing_directory { stays_missing, is_made };

// Follows a link only when it belongs to the running user or to root; a directory is made
// only inside a directory of theirs.
resolved_target resolve_target(std::string_view path, missing_directory rule);

// What belongs to the running user or to root, whose files are the system's.
bool has_trusted_owner(const struct stat& status);

// Whether the two statuses are of one file.
bool same_file(const struct stat& one, const struct stat& other);

// True when the two resolve to the same name in the same directory.
bool same_place(const resolved_target& one, const resolved_target& other);

}  // namespace updater
