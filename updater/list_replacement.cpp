#include "list_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "list_lock.h"
#include "text_utilities.h"

namespace updater {

namespace {

// The path walk refuses longer chains, so the reader has found none longer.
constexpr int max_link_hops = 40;

constexpr std::string_view template_suffix = "XXXXXX";

bool is_symbolic_link(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::optional<std::string> link_target(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return std::nullopt;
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

bool is_temporary_name(std::string_view name, std::string_view base) {
    if (name.size() != base.size() + template_suffix.size() || !name.starts_with(base))
        return false;
    name.remove_prefix(base.size());
    return std::all_of(name.begin(), name.end(), is_unique_character);
}

}  // namespace

std::optional<std::string> end_of_links(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= max_link_hops; ++hop) {
        // A missing end is where a dangling link points: the new file is made there.
        if (!is_symbolic_link(current))
            return current;
        std::optional<std::string> target = link_target(current);
        if (!target)
            return std::nullopt;
        // A relative target hangs off the directory that holds the link.
        current = target->starts_with('/') ? std::move(*target)
                                           : std::string(leading_directories(current)) + *target;
    }
    return std::nullopt;
}

std::string temporary_template(const std::string& target) {
    return target + std::string(template_suffix);
}

void remove_leftover_temporaries(const std::string& target) {
    if (!list_lock_held())
        return;
    std::string_view base = std::string_view(target).substr(leading_directories(target).size());
    std::string directory = directory_of(target);
    DIR* stream = opendir(directory.c_str());
    if (stream == nullptr)
        return;
    while (const dirent* entry = readdir(stream)) {
        if (!is_temporary_name(entry->d_name, base))
            continue;
        std::string candidate = std::string(leading_directories(target)) + entry->d_name;
        struct stat status {};
        if (lstat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            unlink(candidate.c_str());
    }
    closedir(stream);
}

void sync_directory_of(const std::string& target) {
    int descriptor = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

}  // namespace updater
