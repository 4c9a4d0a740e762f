// SPDX-License-Identifier: MIT
#include "support/resolved_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <vector>

namespace updater {

namespace {

// As many links as the kernel's own path walk follows.
constexpr int max_link_hops = 40;

struct component {
    std::string name;
    bool named = false;     // in the path as given, not in a link's text
    bool makeable = false;  // the directory of the named file, made when missing
};

// Pushes the components of `path` so that the first is taken next. A trailing '/' asks for
// a directory, which "." stands for.
void push_components(std::vector<component>& left, std::string_view path, bool named,
                     bool make_last_directory) {
    std::vector<component> found;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        if (!name.empty())
            found.push_back({std::string(name), named});
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
        if (path.empty() && !found.empty())
            found.push_back({".", named});
    }
    if (make_last_directory && found.size() >= 2)
        found[found.size() - 2].makeable = true;
    left.insert(left.end(), found.rbegin(), found.rend());
}

std::optional<std::string> link_text(int link) {
    std::string text(256, '\0');
    for (;;) {
        ssize_t length = readlinkat(link, "", text.data(), text.size());
        if (length < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// The process's own descriptor that a numbered entry of its descriptor directory is.
std::optional<int> own_descriptor_number(int directory, std::string_view name) {
    int number = -1;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error != std::errc() || end != name.data() + name.size() || number < 0)
        return std::nullopt;
    struct stat here {};
    if (fstat(directory, &here) != 0)
        return std::nullopt;
    for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat status {};
        if (stat(own, &status) == 0 && same_file(status, here))
            return number;
    }
    return std::nullopt;
}

// A link of /proc (/proc/PID/fd/N, /proc/PID/cwd) stands for an object, not for its text, which
// may name nothing reachable ("/" for a detached mount, "pipe:[N]"): the kernel follows it.
bool in_process_file_system(int directory) {
    struct statfs status {};
    return fstatfs(directory, &status) == 0 && status.f_type == PROC_SUPER_MAGIC;
}

file_descriptor open_start(std::string_view path) {
    return file_descriptor(
        open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Makes the missing directory `name` in `parent`, only when the parent is the running
// user's or root's; 0, or the error.
int make_directory(int parent, const std::string& name) {
    struct stat status {};
    if (fstat(parent, &status) != 0 || !has_trusted_owner(status))
        return EPERM;
    if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// Puts the text of `link` in the place of the link's name: an absolute text starts again at
// the root, a relative one in the link's own directory, `current`. 0, or the error.
int take_link_text(int link, std::vector<component>& left, file_descriptor& current,
                   resolved_target& target) {
    std::optional<std::string> text = link_text(link);
    if (!text)
        return errno;
    if (text->empty())
        return ENOENT;
    push_components(left, *text, false, false);
    if (text->starts_with('/')) {
        current = open_start(*text);
        target.directory_text.assign(1, '/');
    }
    return 0;
}

resolved_target failed(resolved_target& target, int error) {
    target.error = error;
    return std::move(target);
}

}  // namespace

bool same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool has_trusted_owner(const struct stat& status) {
    return status.st_uid == geteuid() || status.st_uid == 0;
}

bool same_place(const resolved_target& one, const resolved_target& other) {
    return one.resolved() && other.resolved() && one.name == other.name &&
           same_file(one.directory_status, other.directory_status);
}

resolved_target resolve_target(std::string_view path, missing_directory rule) {
    resolved_target target;
    if (path.empty())
        return failed(target, ENOENT);
    std::vector<component> left;
    const bool make = rule == missing_directory::is_made;
    push_components(left, path, true, make);
    file_descriptor current = open_start(path);
    if (path.starts_with('/'))
        target.directory_text.push_back('/');
    int hops = 0;
    while (!left.empty()) {
        if (!current.is_open())
            return failed(target, errno);
        component next = std::move(left.back());
        left.pop_back();
        const bool last = left.empty();
        if (next.name == "." || next.name == "..") {
            if (last)
                return failed(target, EISDIR);
            current = file_descriptor(
                openat(current.number, next.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            target.directory_text.append(next.name).append("/");
            continue;
        }
        file_descriptor entry(
            openat(current.number, next.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry.is_open()) {
            if (errno == ENOENT && last) {
                target.name = std::move(next.name);
                break;
            }
            if (errno != ENOENT || !next.makeable) {
                // Above the directory to be made, one level only, as named.
                target.directory_not_made = make && errno == ENOENT && next.named;
                return failed(target, errno);
            }
            if (int error = make_directory(current.number, next.name); error != 0) {
                target.directory_not_made = error != EPERM;
                if (error == EPERM)
                    target.refused = target.directory_text.empty() ? "." : target.directory_text;
                return failed(target, error);
            }
            next.makeable = false;
            left.push_back(std::move(next));
            continue;
        }
        struct stat status {};
        if (fstat(entry.number, &status) != 0)
            return failed(target, errno);
        if (S_ISLNK(status.st_mode)) {
            if (!has_trusted_owner(status)) {
                target.refused = target.directory_text + next.name;
                return failed(target, EPERM);
            }
            if (last) {
                if (std::optional<int> own = own_descriptor_number(current.number, next.name)) {
                    target.own_descriptor = *own;
                    target.exists = true;
                    target.status = status;
                    target.name = std::move(next.name);
                    break;
                }
            }
            if (++hops > max_link_hops)
                return failed(target, ELOOP);
            if (!last && in_process_file_system(current.number)) {
                current = file_descriptor(
                    openat(current.number, next.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                target.directory_text.append(next.name).append("/");
                continue;
            }
            if (int error = take_link_text(entry.number, left, current, target); error != 0)
                return failed(target, error);
            continue;
        }
        if (last) {
            target.exists = true;
            target.status = status;
            target.name = std::move(next.name);
            break;
        }
        if (!S_ISDIR(status.st_mode))
            return failed(target, ENOTDIR);
        current = std::move(entry);
        target.directory_text.append(next.name).append("/");
    }
    // "/" names a directory, never a file in one.
    if (target.name.empty())
        return failed(target, EISDIR);
    if (!current.is_open() || fstat(current.number, &target.directory_status) != 0)
        return failed(target, errno);
    target.directory = std::move(current);
    return target;
}

}  // namespace updater
