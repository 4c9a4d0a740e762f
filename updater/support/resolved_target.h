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
    // 0 once resolved. EPERM: a link on the way belongs to another user, or a directory the
    // walk would work in is not to be trusted; `refused` then names it as the path walked it.
    int error = 0;
    std::string refused;
    bool open_to_others = false;      // `refused` is a directory that other users can write into
    bool directory_not_made = false;  // its missing directory could not be created

    bool resolved() const { return error == 0; }
    std::string path_beside(std::string_view file_name) const {
        return directory_text + std::string(file_name);
    }
};

// Whether the directory that holds the path's last component is made, mode 0700 and one
// level only, when it is missing.
enum class missing_directory { stays_missing, is_made };

// Which directories a walk works in. The user's files (the list and what lies beside it) live
// only where no other user can plant a file; an output the user names may be in a directory
// of root's that everyone writes into, as /tmp is.
enum class directory_trust { closed_to_others, root_or_owner };

// Follows a link only when it belongs to the running user or to root. A directory is made
// only inside a trusted one, and with `closed_to_others` the directory the path's own last
// name is in, and the one at the end of its links, must be trusted too.
[[nodiscard]] resolved_target resolve_target(
    std::string_view path, missing_directory rule,
    directory_trust trust = directory_trust::closed_to_others);

// What belongs to the running user or to root, whose files are the system's.
bool has_trusted_owner(const struct stat& status);

// A directory the running user owns, whatever its mode, since they chose it; or one of root's
// that neither group nor others can write into. Root's own /tmp is open to every user.
bool is_closed_to_others(const struct stat& directory);

// Why a resolved place of the user's files is not used: "PATH belongs to another user",
// "other users can write into PATH", "PATH is not a regular file"; empty when it may be, or
// when the system's error tells why not.
std::string ownership_refusal(const resolved_target& target);

// Whether the two statuses are of one file.
bool same_file(const struct stat& one, const struct stat& other);

// True when the two resolve to the same name in the same directory.
bool same_place(const resolved_target& one, const resolved_target& other);

}  // namespace updater
