// SPDX-License-Identifier: MIT
#include "support/resolved_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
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
    bool named = false;       // in the path as given, not in a link's text
    bool holds_file = false;  // the directory of the named file
    bool makeable = false;    // that directory, made when missing
};

// Pushes the components of `path` so that the first is taken next. A trailing '/' asks for
// a directory, which "." stands for.
void push_components(std::vector<component>& left, std::string_view path, bool named,
                     bool make_last_directory) {
    // Pushed in path order, then turned around in place.
    const std::size_t first = left.size();
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        if (!name.empty())
            left.push_back({std::string(name), named});
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
        if (path.empty() && left.size() > first)
            left.push_back({".", named});
    }
    if (named && left.size() - first >= 2) {
        left[left.size() - 2].holds_file = true;
        left[left.size() - 2].makeable = make_last_directory;
    }
    std::reverse(left.begin() + static_cast<std::ptrdiff_t>(first), left.end());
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

// Whether the directory, named `text` as the walk reached it, may hold what the walk makes or
// works in; when not, `target` says why and names it.
bool trusted(const struct stat& directory, const std::string& text, directory_trust trust,
             resolved_target& target) {
    if (has_trusted_owner(directory) &&
        (trust == directory_trust::root_or_owner || is_closed_to_others(directory)))
        return true;
    target.refused = text.empty() ? "." : text;
    target.open_to_others = has_trusted_owner(directory);
    return false;
}

// Makes the missing directory `name` in `parent`, only when the parent is trusted; 0, or
// the error.
int make_directory(int parent, const std::string& name, directory_trust trust,
                   resolved_target& target) {
    struct stat status {};
    if (fstat(parent, &status) != 0)
        return errno;
    if (!trusted(status, target.directory_text, trust, target))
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

bool is_closed_to_others(const struct stat& directory) {
    const uid_t user = geteuid();
    if (user != 0 && directory.st_uid == user)
        return true;
    return directory.st_uid == 0 && (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// A path as messages name it, without the slash that ends a directory's.
std::string named(std::string path) {
    if (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

}  // namespace

std::string ownership_refusal(const resolved_target& target) {
    if (!target.resolved()) {
        if (target.refused.empty())
            return {};
        if (target.open_to_others)
            return "other users can write into " + named(target.refused);
        return named(target.refused) + " belongs to another user";
    }
    if (target.own_descriptor >= 0 || (target.exists && !S_ISREG(target.status.st_mode)))
        return target.path_beside(target.name) + " is not a regular file";
    if (!has_trusted_owner(target.directory_status))
        return named(target.directory_text) + " belongs to another user";
    if (target.exists && !has_trusted_owner(target.status))
        return target.path_beside(target.name) + " belongs to another user";
    return {};
}

bool same_place(const resolved_target& one, const resolved_target& other) {
    return one.resolved() && other.resolved() && one.name == other.name &&
           same_file(one.directory_status, other.directory_status);
}

resolved_target resolve_target(std::string_view path, missing_directory rule,
                               directory_trust trust) {
    resolved_target target;
    if (path.empty())
        return failed(target, ENOENT);
    std::vector<component> left;
    // Room for the path's own components, so that the walk seldom grows it.
    left.reserve(static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 2);
    const bool make = rule == missing_directory::is_made;
    push_components(left, path, true, make);
    file_descriptor current = open_start(path);
    target.directory_text.reserve(path.size() + 1);
    if (path.starts_with('/'))
        target.directory_text.push_back('/');
    int hops = 0;
    // The status of `current` once the walk has looked at it, so that no directory is looked
    // at twice.
    struct stat current_status {};
    bool current_status_known = false;
    struct stat named_directory {};
    std::string named_directory_text;
    while (!left.empty()) {
        if (!current.is_open())
            return failed(target, errno);
        component next = std::move(left.back());
        left.pop_back();
        const bool last = left.empty();
        // The directory the path's own last name is in holds what is kept beside that name;
        // it is judged once the links on the way have been.
        if (last && next.named && trust == directory_trust::closed_to_others) {
            if (current_status_known)
                named_directory = current_status;
            else if (fstat(current.number, &named_directory) != 0)
                return failed(target, errno);
            named_directory_text = target.directory_text;
        }
        if (next.name == "." || next.name == "..") {
            if (last)
                return failed(target, EISDIR);
            current = file_descriptor(
                openat(current.number, next.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            current_status_known = false;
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
            // Whether made or not, it would be made here.
            if (errno == ENOENT && next.holds_file && trust == directory_trust::closed_to_others) {
                struct stat status {};
                if (fstat(current.number, &status) != 0)
                    return failed(target, errno);
                if (!trusted(status, target.directory_text, trust, target))
                    return failed(target, EPERM);
                errno = ENOENT;
            }
            if (errno != ENOENT || !next.makeable) {
                // Above the directory to be made, one level only, as named.
                target.directory_not_made = make && errno == ENOENT && next.named;
                return failed(target, errno);
            }
            if (int error = make_directory(current.number, next.name, trust, target); error != 0) {
                target.directory_not_made = error != EPERM;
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
                current_status_known = false;
                target.directory_text.append(next.name).append("/");
                continue;
            }
            // An absolute link starts again at the root.
            current_status_known = false;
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
        current_status = status;
        current_status_known = true;
        target.directory_text.append(next.name).append("/");
    }
    // "/" names a directory, never a file in one.
    if (target.name.empty())
        return failed(target, EISDIR);
    if (!current.is_open())
        return failed(target, errno);
    if (current_status_known)
        target.directory_status = current_status;
    else if (fstat(current.number, &target.directory_status) != 0)
        return failed(target, errno);
    if (trust == directory_trust::closed_to_others &&
        (!trusted(target.directory_status, target.directory_text, trust, target) ||
         !trusted(named_directory, named_directory_text, trust, target)))
        return failed(target, EPERM);
    target.directory = std::move(current);
    return target;
}

}  // namespace updater
