// SPDX-License-Identifier: MIT
#include "list_target.h"

#include <sys/stat.h>

#include <optional>

#include "configuration_search.h"
#include "list_replacement.h"

namespace updater {

namespace {

// A link moved while the run waited is followed again; a link that keeps moving is taken as
// it was last seen.
constexpr int max_settle_attempts = 8;

}  // namespace

list_target settle_list_target(run_state& run) {
    list_target target;
    std::string list = config_home_file(run, "homeplaces.dirs");
    if (run.dummy_target) {
        std::optional<end_of_links> end = follow_links(list);
        target.read_path = end ? end->path : list;
        target.named_path = target.write_path = *run.dummy_target;
        struct stat named {};
        if (lstat(target.write_path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
            // A terminal, a pipe, a device or a link such as /dev/stdout: a rename over it
            // would take it away from everyone else.
            target.write_into = true;
            struct stat end {};
            if (S_ISLNK(named.st_mode) && stat(target.write_path.c_str(), &end) == 0 &&
                S_ISREG(end.st_mode)) {
                // Written in place, so only through links and into a file that are the user's.
                std::optional<end_of_links> chain = follow_links(target.write_path);
                target.writable = chain && chain->writable;
            }
            return target;
        }
        target.writable = belongs_to_running_user(target.write_path);
        // Made as the writer would make it: the lock needs it from the start.
        make_missing_directory_of(target.write_path);
        target.lock = lock_replacement_of(target.write_path, lock_wait_deadline());
        return target;
    }
    target.named_path = list;
    // Made as the writer would make it: the lock needs it from the start.
    make_missing_directory_of(list);
    std::optional<end_of_links> end = follow_links(list);
    const lock_deadline give_up = lock_wait_deadline();
    for (int attempt = 0; end && attempt < max_settle_attempts; ++attempt) {
        list_lock lock = lock_replacement_of(end->path, give_up);
        std::optional<end_of_links> again = follow_links(list);
        bool settled = !again || again->path == end->path;
        bool held = lock.held();
        if (settled || !held || attempt + 1 == max_settle_attempts) {
            target.lock = std::move(lock);
            // Unlocked, the latest look is as good as any; locked, it is the file locked.
            if (settled || !held)
                end = std::move(again);
            break;
        }
        end = std::move(again);
    }
    if (!end) {
        // Links that never end: reading them fails, and nothing is replaced.
        target.read_path = target.write_path = list;
        target.writable = false;
        return target;
    }
    target.read_path = target.write_path = end->path;
    target.writable = end->writable;
    return target;
}

}  // namespace updater
