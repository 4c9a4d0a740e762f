// SPDX-License-Identifier: MIT
#include "list_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "text_utilities.h"

namespace updater {

namespace {

// The path walk refuses longer chains, so the reader has found none longer.
constexpr int max_link_hops = 40;

// The template and is_temporary_name are both built from these two constants, so what a run
// creates and what a later run removes change together.
constexpr std::string_view temporary_infix = ".tmp-";
constexpr std::string_view template_suffix = "XXXXXX";

std::optional<std::string> link_target(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return std::nullopt;
        // readlink adds no NUL and does not report a cut, so a result that fills the buffer may be
        // incomplete: 256 bytes returned into 256 means another try with 512.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// mkstemp fills its template with ASCII letters and digits.
bool is_unique_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Strips the name from the front and wants exactly six characters left: for homeplaces.dirs,
// ".homeplaces.dirs.tmp-a1B2c3" matches, while the same name with ".bak" after it does not.
bool is_temporary_name(std::string_view name, std::string_view target_base) {
    if (!name.starts_with('.'))
        return false;
    name.remove_prefix(1);
    if (!name.starts_with(target_base))
        return false;
    name.remove_prefix(target_base.size());
    if (!name.starts_with(temporary_infix))
        return false;
    name.remove_prefix(temporary_infix.size());
    return name.size() == template_suffix.size() &&
           std::all_of(name.begin(), name.end(), is_unique_character);
}

}  // namespace

bool belongs_to_running_user(const std::string& path) {
    struct stat status {};
    // Any failure other than ENOENT, such as a directory that may not be searched, counts as not
    // the user's.
    if (lstat(path.c_str(), &status) != 0)
        return errno == ENOENT;
    return status.st_uid == geteuid();
}

std::optional<end_of_links> follow_links(const std::string& path) {
    end_of_links end{path};
    // Hop 0 looks at the path itself, so 40 links may be followed and the last pass is left to
    // find the end.
    for (int hop = 0; hop <= max_link_hops; ++hop) {
        struct stat status {};
        // A missing end is where a dangling link points: the new file is made there.
        if (lstat(end.path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            // Other lstat failures end the walk here too; the second look then answers false, so
            // the path is returned but not writable.
            end.writable = end.writable && belongs_to_running_user(end.path);
            return end;
        }
        // The system's own links, such as /dev/stdout, are as trusted as the user's.
        end.writable = end.writable && (status.st_uid == geteuid() || status.st_uid == 0);
        std::optional<std::string> target = link_target(end.path);
        if (!target)
            return std::nullopt;
        // A relative target hangs off the directory that holds the link.
        end.path = target->starts_with('/') ? std::move(*target)
                                            : std::string(leading_directories(end.path)) + *target;
    }
    return std::nullopt;
}

bool make_missing_directory_of(const std::string& path) {
    std::string directory = directory_of(path);
    struct stat status {};
    // Only a missing directory that mkdir cannot create gives false; after any other stat error
    // replace() goes on and meets the trouble at mkstemp.
    return !(stat(directory.c_str(), &status) != 0 && errno == ENOENT &&
             mkdir(directory.c_str(), 0700) != 0);
}

// Being in the target's directory keeps the later rename within one file system, which rename
// requires.
std::string temporary_template(const std::string& target) {
    return hidden_name_beside(target, join_text(temporary_infix, template_suffix));
}

// Has to run before the caller's own mkstemp, whose new file would match the pattern as well.
void remove_leftover_temporaries(const std::string& target, const list_lock& lock) {
    if (!lock.held())
        return;
    std::string_view base = base_name(target);
    DIR* stream = opendir(directory_of(target).c_str());
    if (stream == nullptr)
        return;
    while (const dirent* entry = readdir(stream)) {
        if (!is_temporary_name(entry->d_name, base))
            continue;
        std::string candidate = std::string(leading_directories(target)) + entry->d_name;
        struct stat status {};
        // A matching name is not enough: lstat keeps links from being followed, and links,
        // directories and other users' files stay.
        if (lstat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == geteuid())
            unlink(candidate.c_str());
    }
    closedir(stream);
}

// Without a regular file to copy from, the mode 0600 that mkstemp gave stays.
void keep_permissions(int descriptor, const std::string& replaced) {
    struct stat old_file {};
    struct stat new_file {};
    if (stat(replaced.c_str(), &old_file) != 0 || !S_ISREG(old_file.st_mode) ||
        fstat(descriptor, &new_file) != 0)
        return;
    // Set-ID and sticky bits are dropped. If the old group cannot be given, 0664 becomes 0604.
    mode_t mode = old_file.st_mode & 0777;
    // Group rights are only kept for the group they were given to.
    if (new_file.st_gid != old_file.st_gid && fchown(descriptor, -1, old_file.st_gid) != 0)
        mode &= ~static_cast<mode_t>(0070);
    // Comes after the group change, so that group rights are not opened to the wrong group in
    // between.
    fchmod(descriptor, mode);
}

// Call it after the rename: syncing the file itself covers its contents, not its directory entry.
void sync_directory_of(const std::string& target) {
    int descriptor = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

}  // namespace updater
