// SPDX-License-Identifier: MIT
#include "steps/list_target.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/list_reader.h"
#include "steps/configuration_search.h"
#include "support/regular_file.h"

namespace updater {

namespace {

// A link moved while the run waited is followed again; a link that keeps moving is taken as
// it was last seen.
constexpr int max_settle_attempts = 8;

// Only a regular file of the user's, or of root, in a directory of theirs is replaced.
bool replaceable(const resolved_target& list) {
    return list.resolved() && list.own_descriptor < 0 && has_trusted_owner(list.directory_status) &&
           (!list.exists || (S_ISREG(list.status.st_mode) && has_trusted_owner(list.status)));
}

// A path as messages name it, without the slash that ends a directory's.
std::string named(std::string path) {
    if (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

// Why the list is refused, when another user's link or directory or what stands at its name is
// the reason; empty for a failure the system's error tells.
std::string refusal_of(const resolved_target& list) {
    if (!list.resolved())
        return list.refused.empty() ? std::string()
                                    : named(list.refused) + " belongs to another user";
    const std::string path = list.path_beside(list.name);
    if (list.own_descriptor >= 0 || (list.exists && !S_ISREG(list.status.st_mode)))
        return path + " is not a regular file";
    if (!has_trusted_owner(list.directory_status))
        return named(list.directory_text) + " belongs to another user";
    if (list.exists && !has_trusted_owner(list.status))
        return path + " belongs to another user";
    return {};
}

[[noreturn]] void cannot_save(const resolved_target& list) {
    const std::string refusal = refusal_of(list);
    if (list.directory_not_made)
        std::fputs("Can't save homeplaces.dirs, failed to create directory\n", stderr);
    else if (refusal.empty())
        std::fputs("Can't save homeplaces.dirs\n", stderr);
    else
        std::fprintf(stderr, "Can't save homeplaces.dirs: %s\n", refusal.c_str());
    std::exit(1);
}

// The list, locked, once its links lead where they led before the lock was taken.
void lock_the_list(list_target& target, const std::string& path, lock_deadline give_up) {
    bool told_unlockable = false;
    for (int attempt = 0;; ++attempt) {
        if (!replaceable(target.list))
            cannot_save(target.list);
        // Let go of a lock that guards another file now, before waiting for the next.
        target.lock = list_lock{};
        target.lock = lock_replacement_of(target.list, give_up);
        if (target.lock.unsupported && !told_unlockable) {
            std::fputs("homeplaces.dirs cannot be locked here; going on without a lock\n", stderr);
            told_unlockable = true;
        }
        resolved_target again = resolve_target(path, missing_directory::stays_missing);
        if (same_place(again, target.list))
            return;
        target.list = std::move(again);
        // Unlocked, the latest look is as good as any.
        if (!target.lock.held() || attempt + 1 == max_settle_attempts) {
            if (!replaceable(target.list))
                cannot_save(target.list);
            return;
        }
    }
}

}  // namespace

list_target settle_list_target(const run_state& run) {
    list_target target;
    const std::string path = config_home_file(run.home, "homeplaces.dirs");
    if (run.options.dummy_target) {
        target.list = resolve_target(path, missing_directory::stays_missing);
        target.dummy = resolve_target(*run.options.dummy_target, missing_directory::is_made);
        // A preview leaves the list and its lock alone; only a dummy target that is the list
        // itself is replaced as the list is.
        if (!same_place(*target.dummy, target.list))
            return target;
        target.dummy.reset();
    }
    // Made as the writer would make it: the lock needs it from the start.
    target.list = resolve_target(path, missing_directory::is_made);
    lock_the_list(target, path, lock_wait_deadline(run.options.set_name ? set_wait : login_wait));
    return target;
}

std::optional<list_target> look_at_list_target(const run_state& run) {
    list_target target;
    target.list = resolve_target(config_home_file(run.home, "homeplaces.dirs"),
                                 missing_directory::stays_missing);
    // A list not made yet needs its directory; a refused one is said under the lock's rules.
    if (!replaceable(target.list) || !target.list.exists)
        return std::nullopt;
    return target;
}

void read_list_of(run_state& run, const list_target& target) {
    const resolved_target& list = target.list;
    int error = list.resolved() ? 0 : list.error;
    if (list.resolved() && list.exists) {
        file_descriptor file = open_regular_for_reading_at(list.directory.number, list.name);
        if (!file.is_open() || !read_list_lines(file.number, run.current_assignments))
            error = errno;
    } else if (list.resolved()) {
        error = ENOENT;
    }
    // A missing file is a first run; any other failure hides lines that a rewrite would lose.
    // A preview goes on with what it read.
    if (error != 0 && error != ENOENT && error != ENOTDIR && !target.dummy) {
        std::fprintf(stderr, "Can't read homeplaces.dirs: %s\n", std::strerror(error));
        std::exit(1);
    }
}

}  // namespace updater
