// SPDX-License-Identifier: MIT
#include "support/list_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "support/file_descriptor.h"
#include "support/files_beside.h"

namespace updater {

namespace {

constexpr std::size_t unique_length = 6;
constexpr std::string_view unique_characters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// More tries than names that any number of runs could have taken meanwhile.
constexpr int max_temporary_attempts = 100;

bool is_unique_character(char c) {
    return unique_characters.find(c) != std::string_view::npos;
}

void remove_leftover_temporaries(int directory, std::string_view name) {
    int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* stream = fdopendir(listing);
    if (stream == nullptr) {
        close(listing);
        return;
    }
    while (const dirent* entry = readdir(stream)) {
        if (!is_temporary_name_for(entry->d_name, name, unique_length, is_unique_character))
            continue;
        struct stat status {};
        if (fstatat(directory, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == geteuid())
            unlinkat(directory, entry->d_name, 0);
    }
    closedir(stream);
}

std::string unique_temporary_name(std::string_view name) {
    std::array<unsigned char, unique_length> random{};
    std::size_t got = 0;
    while (got < random.size()) {
        ssize_t more = getrandom(random.data() + got, random.size() - got, 0);
        if (more > 0)
            got += static_cast<std::size_t>(more);
        else if (errno != EINTR)
            break;
    }
    std::string unique;
    for (unsigned char byte : random)
        unique += unique_characters[byte % unique_characters.size()];
    return temporary_name_for(name, unique);
}

struct temporary_file {
    file_descriptor descriptor;
    std::string name;
};

temporary_file create_temporary(int directory, std::string_view name, mode_t mode) {
    temporary_file temporary;
    for (int attempt = 0; attempt < max_temporary_attempts; ++attempt) {
        temporary.name = unique_temporary_name(name);
        temporary.descriptor = file_descriptor(
            openat(directory, temporary.name.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
        if (temporary.descriptor.is_open() || errno != EEXIST)
            break;
    }
    return temporary;
}

// The new file gets the permissions of the old one, whose status is `old_file`.
void keep_permissions(int descriptor, const struct stat& old_file) {
    struct stat new_file {};
    if (fstat(descriptor, &new_file) != 0)
        return;
    mode_t mode = old_file.st_mode & 0777;
    // Group rights are only kept for the group they were given to.
    if (new_file.st_gid != old_file.st_gid && fchown(descriptor, -1, old_file.st_gid) != 0)
        mode &= ~static_cast<mode_t>(0070);
    fchmod(descriptor, mode);
}

}  // namespace

// So that a power cut cannot undo the rename. A directory its owner may only enter and
// write, such as a 0300 ~/.config, cannot be opened for this: the rename stands all the same.
void sync_directory(int directory) {
    int opened = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return;
    fsync(opened);
    close(opened);
}

bool replace_file(const resolved_target& target, mode_t fresh_mode, const list_lock& lock,
                  const content_writer& write) {
    if (!target.resolved() || target.own_descriptor >= 0 ||
        !has_trusted_owner(target.directory_status))
        return false;
    const int directory = target.directory.number;
    // What is there now, looked at as it is, never through a link planted since.
    file_descriptor existing(
        openat(directory, target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat old_file {};
    if (existing.is_open()) {
        if (fstat(existing.number, &old_file) != 0 || !S_ISREG(old_file.st_mode) ||
            !has_trusted_owner(old_file))
            return false;
    } else if (errno != ENOENT) {
        return false;
    }
    if (lock.held())
        remove_leftover_temporaries(directory, target.name);
    temporary_file temporary = create_temporary(directory, target.name, fresh_mode);
    if (!temporary.descriptor.is_open())
        return false;
    if (existing.is_open())
        keep_permissions(temporary.descriptor.number, old_file);
    std::FILE* file = fdopen(temporary.descriptor.number, "w");
    if (file == nullptr) {
        unlinkat(directory, temporary.name.c_str(), 0);
        return false;
    }
    temporary.descriptor.release();
    // A crash after the rename must find the whole new file, never an empty one.
    bool written = write(file) && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    // The stream is closed whatever happened, and a failed close fails the write too.
    written = std::fclose(file) == 0 && written;
    if (!written ||
        renameat(directory, temporary.name.c_str(), directory, target.name.c_str()) != 0) {
        unlinkat(directory, temporary.name.c_str(), 0);
        return false;
    }
    sync_directory(directory);
    return true;
}

}  // namespace updater
