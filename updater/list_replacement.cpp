#include "list_replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "list_lock.h"

namespace updater {

namespace {

namespace fs = std::filesystem;

// The path walk refuses longer chains, so the reader has found none longer.
constexpr int max_link_hops = 40;

constexpr std::string_view template_suffix = "XXXXXX";

fs::path directory_of(const std::string& target) {
    fs::path directory = fs::path(target).parent_path();
    return directory.empty() ? fs::path(".") : directory;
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
    fs::path current = path;
    for (int hop = 0; hop <= max_link_hops; ++hop) {
        std::error_code error;
        // A missing end is where a dangling link points: the new file is made there.
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            return current.string();
        fs::path target = fs::read_symlink(current, error);
        if (error)
            return std::nullopt;
        current = current.parent_path() / target;
    }
    return std::nullopt;
}

std::string temporary_template(const std::string& target) {
    return target + std::string(template_suffix);
}

void remove_leftover_temporaries(const std::string& target) {
    if (!list_lock_held())
        return;
    std::string base = fs::path(target).filename().string();
    std::error_code error;
    for (fs::directory_iterator entry(directory_of(target), error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        if (is_temporary_name(entry->path().filename().string(), base) &&
            fs::is_regular_file(entry->symlink_status(ignored)))
            fs::remove(entry->path(), ignored);
    }
}

void sync_directory_of(const std::string& target) {
    int descriptor = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

}  // namespace updater
