// SPDX-License-Identifier: MIT
#include "steps/folder_moves.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "steps/configuration_search.h"
#include "steps/installed_translations.h"
#include "steps/locale_file.h"
#include "steps/name_localisation.h"
#include "steps/reconciliation.h"
#include "steps/rename_journal.h"
#include "support/file_descriptor.h"
#include "support/home_relative_path.h"
#include "support/list_replacement.h"
#include "support/resolved_target.h"
#include "support/text_utilities.h"

namespace updater {

namespace {

// What moving a folder to its new name would meet.
enum class move_kind {
    rename,         // a plain rename moves it
    by_hand,        // the user renamed it already: only the entries follow
    same_folder,    // both names reach the one folder, as on a file system blind to case
    nothing_there,  // no folder to move: reconciliation sees to the entry
    stays,          // it cannot move; `reason` says why
};

struct judgement {
    move_kind kind = move_kind::rename;
    std::string reason;
};

struct folder_plan {
    std::vector<folder_move> moves;  // parents before children, as they are made
    std::vector<move_kind> kinds;
    int stayed = 0;
};

// A full path as the list stores it: below the home, relative to it.
std::string shown(std::string_view home, const std::string& full) {
    return home_relative_path(normal_form(home), full);
}

bool is_empty_directory(const std::string& path) {
    DIR* listing = opendir(path.c_str());
    if (listing == nullptr)
        return false;
    bool empty = true;
    while (const dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    closedir(listing);
    return empty;
}

// The file system a new name would be made on: that of the nearest directory that exists.
std::optional<dev_t> device_for(std::string path) {
    for (;;) {
        struct stat status {};
        if (stat(path.c_str(), &status) == 0)
            return status.st_dev;
        if (path == "/" || path == ".")
            return std::nullopt;
        path = directory_of(path);
    }
}

judgement stays_because(std::string reason) {
    return {move_kind::stays, std::move(reason)};
}

// Whether the folder at `old_path` can be renamed to `new_path`, as things are now.
judgement judge_move(const std::string& old_path, const std::string& new_path,
                     const std::string& new_shown) {
    struct stat old_status {};
    if (lstat(old_path.c_str(), &old_status) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return stays_because(std::strerror(errno));
        return {is_directory(new_path) ? move_kind::by_hand : move_kind::nothing_there, {}};
    }
    if (!is_directory(old_path))
        return {move_kind::nothing_there, {}};
    struct stat new_status {};
    const bool new_exists = lstat(new_path.c_str(), &new_status) == 0;
    if (new_exists && same_file(old_status, new_status))
        return {move_kind::same_folder, {}};
    if (old_status.st_uid != geteuid())
        return stays_because("it belongs to another user");
    if (lies_in(new_path, old_path))
        return stays_because(new_shown + " lies inside it");
    if (new_exists && !S_ISDIR(new_status.st_mode))
        return stays_because(new_shown + " exists and is not a directory");
    if (new_exists && !is_empty_directory(new_path))
        return stays_because(new_shown + " exists and is not empty");
    std::optional<dev_t> there = device_for(new_exists ? new_path : directory_of(new_path));
    if (there && *there != old_status.st_dev)
        return stays_because(new_shown + " is on another file system");
    return {};
}

std::string failure_reason(int error, const std::string& new_shown) {
    switch (error) {
        case ENOTEMPTY:
        case EEXIST:
            return new_shown + " exists and is not empty";
        case ENOTDIR:
            return new_shown + " exists and is not a directory";
        case EXDEV:
            return new_shown + " is on another file system";
        default:
            return std::strerror(error);
    }
}

void report_stays(std::string_view name, const std::string& old_shown, const std::string& reason) {
    std::fprintf(stderr, "%s directory stays at %s: %s\n", std::string(name).c_str(),
                 old_shown.c_str(), reason.c_str());
}

file_descriptor open_parent(const std::string& path) {
    return file_descriptor(open(directory_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

enum class move_result { moved, already, absent, failed };

// One plain rename, which replaces nothing but an empty directory; the new name's parents are
// made first. `error` tells why it failed.
move_result carry_out(const folder_move& move, std::string& reason, const std::string& new_shown) {
    file_descriptor old_parent = open_parent(move.old_path);
    const std::string old_name(base_name(move.old_path));
    struct stat old_status {};
    if (!old_parent.is_open() ||
        fstatat(old_parent.number, old_name.c_str(), &old_status, AT_SYMLINK_NOFOLLOW) != 0)
        return is_directory(move.new_path) ? move_result::already : move_result::absent;
    struct stat new_status {};
    if (lstat(move.new_path.c_str(), &new_status) == 0 && same_file(old_status, new_status))
        return move_result::already;
    if (old_status.st_uid != geteuid()) {
        reason = "it belongs to another user";
        return move_result::failed;
    }
    if (!create_directory_path(directory_of(move.new_path))) {
        reason = std::strerror(errno);
        return move_result::failed;
    }
    file_descriptor new_parent = open_parent(move.new_path);
    const std::string new_name(base_name(move.new_path));
    if (!new_parent.is_open() ||
        renameat(old_parent.number, old_name.c_str(), new_parent.number, new_name.c_str()) != 0) {
        reason = failure_reason(errno, new_shown);
        return move_result::failed;
    }
    sync_directory(new_parent.number);
    sync_directory(old_parent.number);
    return move_result::moved;
}

// The place under `base`, a home in textual form.
std::string under(std::string_view base, std::string_view place) {
    if (place.empty())
        return std::string(base);
    return base == "/" ? join_text("/", place) : join_text(base, "/", place);
}

// Every entry in the home that lies in the moved folder, whoever's name it is and however its
// path is written, follows it there; a path is stored again in the form it was written in.
void follow_move(run_state& run, const folder_move& move) {
    home_directory home = home_directory_of(run.home);
    const std::optional<std::string> folder = place_in_home(home, move.old_path);
    const std::optional<std::string> moved_to = place_in_home(home, move.new_path);
    if (!folder || !moved_to || folder->empty())
        return;
    assignment_list& list = run.current_assignments;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const assignment_view entry = list[i];
        const std::optional<std::string> place = place_in_home(home, entry.path);
        if (!place || !lies_in(*place, *folder))
            continue;
        const std::string new_place = join_text(*moved_to, place->substr(folder->size()));
        std::string stored = new_place;
        if (entry.path.starts_with('/'))
            stored = under(written_with_given_home(home, entry.path) ? home.given : *home.resolved,
                           new_place);
        list.replace_path(i, stored);
        run.list_changed = true;
    }
}

// The entries in the home that reach the folder only through a link: their text cannot follow
// it, and the link is left behind.
std::vector<std::size_t> reached_through_links(run_state& run, const std::string& folder) {
    std::vector<std::size_t> found;
    const std::optional<std::string> real_folder = real_path(folder);
    if (!real_folder)
        return found;
    home_directory home = home_directory_of(run.home);
    const std::optional<std::string> place_of_folder = place_in_home(home, folder);
    const assignment_list& list = run.current_assignments;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string_view path = list[i].path;
        const std::optional<std::string> place = place_in_home(home, path);
        if (!place || !place_of_folder || lies_in(*place, *place_of_folder))
            continue;
        const std::optional<std::string> real = real_path(absolute_form(run.home, path));
        if (real && lies_in(*real, *real_folder))
            found.push_back(i);
    }
    return found;
}

void report_renamed(const run_state& run, const folder_move& move) {
    const std::string_view home = run.home;
    std::printf("Renamed %s directory from %s to %s\n", move.name.c_str(),
                shown(home, move.old_path).c_str(), shown(home, move.new_path).c_str());
}

// Renames the folder and has the entries follow it; what stays is said, and fails the run.
void make_move(run_state& run, const folder_move& move, rename_outcome& outcome) {
    const std::string& home = run.home;
    std::string reason;
    const std::vector<std::size_t> by_links = reached_through_links(run, move.old_path);
    switch (carry_out(move, reason, shown(home, move.new_path))) {
        case move_result::moved:
            report_renamed(run, move);
            follow_move(run, move);
            for (std::size_t i : by_links)
                std::fprintf(stderr,
                             "%s stays at %s: it reaches %s through a link, which still names "
                             "the old folder\n",
                             std::string(run.current_assignments.name_at(i)).c_str(),
                             run.current_assignments[i].path_text(),
                             shown(home, move.old_path).c_str());
            break;
        case move_result::already:
            follow_move(run, move);
            break;
        case move_result::absent:
            break;
        case move_result::failed:
            report_stays(move.name, shown(home, move.old_path), reason);
            outcome.status = 1;
            break;
    }
}

std::size_t depth(std::string_view path) {
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// Whether a name made from the catalogue leads below the home, never out of it.
bool stays_in_home(std::string_view path) {
    if (path.starts_with('/'))
        return false;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view component = path.substr(start, end - start);
        if (component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The defaults whose entries may name one of the updater's folders: the first of each name
// with a relative path and an entry, with the index of that entry.
std::vector<std::pair<std::size_t, std::size_t>> defaults_with_entries(
    const run_state& run, const first_elements& first) {
    const assignment_list& defaults = run.default_assignments;
    std::vector<std::pair<std::size_t, std::size_t>> found;
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const assignment_view entry = defaults[i];
        if (entry.path.starts_with('/') || !seen.insert(entry.name).second)
            continue;
        if (const std::size_t current = first.at(entry.name); current != no_element)
            found.emplace_back(i, current);
    }
    return found;
}

// Whether an entry may name a folder of the home other than the default's in this language:
// the same text means the same folder, and a path outside the home is the user's own.
bool may_carry_another_name(home_directory& home, std::string_view entry, std::string_view fresh) {
    return entry != fresh && place_in_home(home, entry).has_value();
}

// Which folders move where; with `report`, what stays and what is left over is said.
folder_plan plan_moves(run_state& run, bool report) {
    folder_plan plan;
    const std::string& home = run.home;
    const first_elements first =
        find_first_elements(run.default_assignments, run.current_assignments);
    std::vector<std::pair<std::size_t, std::size_t>> order = defaults_with_entries(run, first);
    std::vector<std::string> translated;
    translated.reserve(order.size());
    bool any_may_carry = false;
    home_directory home_paths = home_directory_of(home);
    for (auto [default_index, entry_index] : order) {
        translated.push_back(translate_default_path(run.name_converter,
                                                    run.default_assignments[default_index].path));
        any_may_carry = any_may_carry || may_carry_another_name(
                                             home_paths, run.current_assignments[entry_index].path,
                                             translated.back());
    }
    // A login whose entries all name this language's folders, or the user's own, stops here.
    if (!any_may_carry && !report)
        return plan;
    // Parents before children.
    std::vector<std::size_t> by_depth(order.size());
    for (std::size_t k = 0; k < by_depth.size(); ++k)
        by_depth[k] = k;
    std::stable_sort(by_depth.begin(), by_depth.end(), [&](std::size_t one, std::size_t other) {
        return depth(normal_form(run.default_assignments[order[one].first].path)) <
               depth(normal_form(run.default_assignments[order[other].first].path));
    });
    std::vector<std::string> fresh_paths, entry_paths;
    std::vector<std::string_view> default_paths;
    std::vector<std::size_t> default_of;
    bool any_differs = false;
    for (std::size_t k : by_depth) {
        const auto [default_index, entry_index] = order[k];
        const std::string& fresh = translated[k];
        const assignment_view current = run.current_assignments[entry_index];
        fresh_paths.push_back(stays_in_home(fresh) ? normal_form(absolute_form(home, fresh))
                                                   : std::string());
        // Where the entry lies in the home, however it is written; one outside never moves.
        const std::optional<std::string> place = place_in_home(home_paths, current.path);
        entry_paths.push_back(place ? normal_form(absolute_form(home, *place)) : std::string());
        default_paths.push_back(run.default_assignments[default_index].path);
        default_of.push_back(default_index);
        any_differs = any_differs ||
                      (!entry_paths.back().empty() && fresh_paths.back() != entry_paths.back());
    }
    // The catalogues of every language are read only when some folder may carry another's.
    if (!any_differs && !report)
        return plan;
    const std::vector<text_list> names = names_in_every_language(run, default_paths);
    for (std::size_t k = 0; k < default_of.size(); ++k) {
        const std::string_view name = run.default_assignments.name_at(default_of[k]);
        const std::string& fresh = fresh_paths[k];
        const std::string& entry = entry_paths[k];
        if (fresh.empty() || entry.empty())
            continue;
        bool carries_a_name = false;
        for (const std::string& form : names[k]) {
            const std::string full = normal_form(absolute_form(home, form));
            carries_a_name = carries_a_name || full == entry;
            if (report && entry == fresh && full != fresh && is_directory(full))
                std::printf("%s stays as it is: %s names %s already; move what it holds by hand\n",
                            shown(home, full).c_str(), std::string(name).c_str(),
                            shown(home, fresh).c_str());
        }
        if (entry == fresh || !carries_a_name)
            continue;
        folder_move move{std::string(name), path_after_moves(plan.moves, entry), fresh};
        const std::string new_shown = shown(home, move.new_path);
        // Judged as things will be once the folders before it have moved.
        const judgement verdict =
            judge_move(entry, path_before_moves(plan.moves, move.new_path), new_shown);
        if (verdict.kind == move_kind::nothing_there)
            continue;
        if (verdict.kind == move_kind::stays) {
            ++plan.stayed;
            if (report)
                report_stays(name, shown(home, move.old_path), verdict.reason);
            continue;
        }
        plan.moves.push_back(std::move(move));
        plan.kinds.push_back(verdict.kind);
    }
    return plan;
}

// The moves a killed run recorded, made as far as they still can be; a preview only shows
// where the entries would be.
void finish_journal(run_state& run, const std::vector<folder_move>& moves,
                    rename_outcome& outcome) {
    for (const folder_move& move : moves) {
        if (run.options.dummy_target) {
            if (is_directory(move.old_path))
                outcome.previewed.push_back(move);
            if (is_directory(move.old_path) || is_directory(move.new_path))
                follow_move(run, move);
            continue;
        }
        make_move(run, move, outcome);
    }
}

void rename_folders(run_state& run, const list_target& target, rename_outcome& outcome) {
    const std::string& home = run.home;
    folder_plan plan = plan_moves(run, true);
    if (plan.stayed > 0)
        outcome.status = 1;
    if (plan.moves.empty()) {
        if (plan.stayed == 0)
            std::puts("Nothing to rename: the folders have this language's names already");
        return;
    }
    if (!run.options.dummy_target) {
        if (!write_rename_journal(target, plan.moves)) {
            std::fputs("Can't save homeplaces.renames; no folder was renamed\n", stderr);
            outcome.status = 1;
            return;
        }
        outcome.journal_pending = true;
    }
    for (std::size_t k = 0; k < plan.moves.size(); ++k) {
        const folder_move& move = plan.moves[k];
        const std::string new_shown = shown(home, move.new_path);
        if (plan.kinds[k] == move_kind::by_hand) {
            std::printf("Adopted %s directory %s, renamed from %s by hand\n", move.name.c_str(),
                        new_shown.c_str(), shown(home, move.old_path).c_str());
            follow_move(run, move);
            continue;
        }
        if (plan.kinds[k] == move_kind::same_folder) {
            follow_move(run, move);
            continue;
        }
        if (run.options.dummy_target) {
            report_renamed(run, move);
            outcome.previewed.push_back(move);
            follow_move(run, move);
            continue;
        }
        make_move(run, move, outcome);
    }
}

// A plain login in another language than the folders' says so, once.
void tell_of_other_language(run_state& run, const list_target& target) {
    // Folders named for the locale the run has now, as the locale file beside the list records,
    // need no look into the catalogues at every login; LANGUAGE may choose names the file does
    // not record.
    const char* language = std::getenv("LANGUAGE");
    if ((language == nullptr || *language == '\0') && target.list.resolved() &&
        locale_file_records_current(target.list.directory.number))
        return;
    folder_plan plan = plan_moves(run, false);
    std::string names;
    for (std::size_t k = 0; k < plan.moves.size(); ++k) {
        if (plan.kinds[k] != move_kind::rename)
            continue;
        names.append(names.empty() ? "" : ", ").append(plan.moves[k].name);
    }
    if (!names.empty())
        std::fprintf(stderr,
                     "The folders of %s have names of another language; "
                     "xdg-homeplaces-update --rename moves them to this language's names\n",
                     names.c_str());
}

}  // namespace

rename_outcome move_folders(run_state& run, const list_target& target) {
    rename_outcome outcome;
    if (std::optional<std::vector<folder_move>> pending = read_rename_journal(target)) {
        if (!run.options.dummy_target)
            outcome.journal_pending = true;
        finish_journal(run, *pending, outcome);
    }
    if (run.options.rename_mode)
        rename_folders(run, target, outcome);
    else if (!run.options.force_mode && !run.options.set_name)
        tell_of_other_language(run, target);
    return outcome;
}

}  // namespace updater
