// SPDX-License-Identifier: MIT
#include "steps/list_target.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "formats/list_reader.h"
#include "steps/configuration_search.h"
#include "steps/list_file.h"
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

run_end shared_place(const resolved_target& list) {
    return run_end{end_reason::shared_configuration, ownership_refusal(list)};
}

run_end cannot_save(const resolved_target& list) {
    if (list.open_to_others)
        return shared_place(list);
    if (list.directory_not_made)
        return run_end{end_reason::list_directory_not_made};
    return run_end{end_reason::list_not_saved, ownership_refusal(list)};
}

// The list, locked, once its links lead where they led before the lock was taken.
step_result lock_the_list(list_target& target, const std::string& path, lock_deadline give_up) {
    bool told_unlockable = false;
    for (int attempt = 0;; ++attempt) {
        if (!replaceable(target.list))
            return cannot_save(target.list);
        // Let go of a lock that guards another file now, before waiting for the next.
        target.lock = list_lock{};
        if (step_result failure = lock_replacement_of(target.list, give_up, target.lock))
            return failure;
        if (target.lock.unsupported && !told_unlockable) {
            std::fputs("homeplaces.dirs cannot be locked here; going on without a lock\n", stderr);
            told_unlockable = true;
        }
        resolved_target again = resolve_target(path, missing_directory::stays_missing);
        if (same_place(again, target.list))
            return std::nullopt;
        target.list = std::move(again);
        // Without a lock no other run waits for this one, so waiting for the link to settle
        // gains nothing: the list is taken where it was last seen.
        if (!target.lock.held() || attempt + 1 == max_settle_attempts) {
            if (!replaceable(target.list))
                return cannot_save(target.list);
            return std::nullopt;
        }
    }
}

}  // namespace

step_result settle_list_target(const run_state& run, list_target& target) {
    target = list_target{};
    const std::string path = config_home_file(run.home, "homeplaces.dirs");
    if (run.options.previews()) {
        target.list = resolve_target(path, missing_directory::stays_missing);
        if (target.list.open_to_others)
            return shared_place(target.list);
        target.dummy = resolve_target(*run.options.dummy_target, missing_directory::is_made,
                                      directory_trust::root_or_owner);
        // A preview leaves the list and its lock alone; only a dummy target that is the list
        // itself is replaced as the list is.
        if (!same_place(*target.dummy, target.list))
            return std::nullopt;
        target.dummy.reset();
    }
    // Made as the writer would make it: the lock needs it from the start.
    target.list = resolve_target(path, missing_directory::is_made);
    return lock_the_list(target, path,
                         lock_wait_deadline(run.options.set_name ? set_wait : login_wait));
}

list_target look_at_list_target(const run_state& run) {
    list_target target;
    target.list = resolve_target(config_home_file(run.home, "homeplaces.dirs"),
                                 missing_directory::stays_missing);
    return target;
}

step_result refuse_shared_place(const list_target& target) {
    if (target.list.open_to_others)
        return shared_place(target.list);
    return std::nullopt;
}

bool may_be_left_unlocked(const list_target& target) {
    // A list not made yet needs its directory; a refused one is said under the lock's rules.
    return replaceable(target.list) && target.list.exists;
}

step_result read_list_of(run_state& run, const list_target& target) {
    const resolved_target& list = target.list;
    int error = list.resolved() ? 0 : list.error;
    if (list.resolved() && list.exists) {
        file_descriptor file = open_regular_for_reading_at(list.directory.number, list.name);
        if (!file.is_open() || !read_list_lines(file.number, run.current_assignments))
            error = errno;
        // Until they are comments, a shell and the list's readers read the list differently.
        if (holds_unread_lines(run.current_assignments))
            run.list_changed = true;
    } else if (list.resolved()) {
        error = ENOENT;
    }
    if (list.open_to_others)
        return shared_place(list);
    // A missing file is a first run; any other failure hides lines that a rewrite would lose.
    // A preview goes on with what it read.
    if (error != 0 && error != ENOENT && error != ENOTDIR && !target.dummy)
        return run_end{end_reason::list_not_read, {}, error};
    return std::nullopt;
}

}  // namespace updater
