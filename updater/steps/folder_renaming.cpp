// SPDX-License-Identifier: MIT
#include "steps/folder_renaming.h"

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
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "steps/configuration_search.h"
#include "steps/defaults_file.h"
#include "steps/installed_translations.h"
#include "steps/locale_file.h"
#include "steps/name_localisation.h"
#include "steps/reconciliation.h"
#include "steps/rename_journal.h"
#include "support/directory_paths.h"
#include "support/file_descriptor.h"
#include "support/holding_folder.h"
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
    stays,          // it cannot move; `why` says why
};

// Why a folder stays, with the errno of a system error.
struct stay {
    stay_reason reason = stay_reason::system_error;
    int error = 0;
};

struct judgement {
    move_kind kind = move_kind::rename;
    stay why = {};
};

// The directories a run keeps its files in: a folder that holds one of them stays where it
// is, or the next run would find no list.
struct kept_places {
    file_descriptor list_directory;    // where the list is, at the end of its links
    file_descriptor config_directory;  // where the run looks for it
};

kept_places places_of(const run_state& run, const list_target& target) {
    kept_places places;
    if (target.list.resolved())
        places.list_directory =
            file_descriptor(fcntl(target.list.directory.number, F_DUPFD_CLOEXEC, 0));
    places.config_directory =
        file_descriptor(open(directory_of(config_home_file(run.home, "homeplaces.dirs")).c_str(),
                             O_PATH | O_DIRECTORY | O_CLOEXEC));
    return places;
}

// Why the folder must stay for the run's own files; nothing when it need not.
std::optional<stay_reason> why_kept(const struct stat& folder, const kept_places& places) {
    if (places.list_directory.is_open() && holds_directory(folder, places.list_directory.number))
        return stay_reason::holds_list;
    if (places.config_directory.is_open() &&
        holds_directory(folder, places.config_directory.number))
        return stay_reason::holds_configuration;
    return std::nullopt;
}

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

judgement stays_because(stay_reason reason, int error = 0) {
    return {move_kind::stays, {reason, error}};
}

// Whether the folder at `old_path` can be renamed to `new_path`, as things are now.
judgement judge_move(const std::string& old_path, const std::string& new_path,
                     const kept_places& places) {
    struct stat old_status {};
    if (lstat(old_path.c_str(), &old_status) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return stays_because(stay_reason::system_error, errno);
        return {is_directory(new_path) ? move_kind::by_hand : move_kind::nothing_there, {}};
    }
    if (!is_directory(old_path))
        return {move_kind::nothing_there, {}};
    struct stat new_status {};
    const bool new_exists = lstat(new_path.c_str(), &new_status) == 0;
    if (new_exists && same_file(old_status, new_status))
        return {move_kind::same_folder, {}};
    if (old_status.st_uid != geteuid())
        return stays_because(stay_reason::other_owner);
    if (std::optional<stay_reason> kept = why_kept(old_status, places))
        return stays_because(*kept);
    if (lies_in(new_path, old_path))
        return stays_because(stay_reason::new_place_inside);
    if (new_exists && !S_ISDIR(new_status.st_mode))
        return stays_because(stay_reason::new_name_not_folder);
    if (new_exists && !is_empty_directory(new_path))
        return stays_because(stay_reason::new_name_not_empty);
    std::optional<dev_t> there = device_for(new_exists ? new_path : directory_of(new_path));
    if (there && *there != old_status.st_dev)
        return stays_because(stay_reason::other_file_system);
    return {};
}

stay failure_reason(int error) {
    switch (error) {
        case ENOTEMPTY:
        case EEXIST:
            return {stay_reason::new_name_not_empty};
        case ENOTDIR:
            return {stay_reason::new_name_not_folder};
        case EXDEV:
            return {stay_reason::other_file_system};
        default:
            return {stay_reason::system_error, error};
    }
}

// The report's line of a folder, its paths as the list stores them.
folder_result result_of(folder_fate fate, std::string_view home, const folder_move& move,
                        stay why = {}) {
    return {fate,       move.name, shown(home, move.old_path), shown(home, move.new_path),
            why.reason, why.error};
}

file_descriptor open_parent(const std::string& path) {
    return file_descriptor(open(directory_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

enum class move_result { moved, already, absent, failed };

// One plain rename, which replaces nothing but an empty directory; the new name's parents are
// made first. `why` tells why it failed.
move_result carry_out(const folder_move& move, stay& why, const kept_places& places) {
    file_descriptor old_parent = open_parent(move.old_path);
    const std::string old_name(base_name(move.old_path));
    struct stat old_status {};
    if (!old_parent.is_open() ||
        fstatat(old_parent.number, old_name.c_str(), &old_status, AT_SYMLINK_NOFOLLOW) != 0)
        return is_directory(move.new_path) ? move_result::already : move_result::absent;
    // Only a folder moves: a rename of anything else would replace a file at the new name.
    if (!S_ISDIR(old_status.st_mode))
        return move_result::absent;
    struct stat new_status {};
    if (lstat(move.new_path.c_str(), &new_status) == 0 && same_file(old_status, new_status))
        return move_result::already;
    if (old_status.st_uid != geteuid()) {
        why = {stay_reason::other_owner};
        return move_result::failed;
    }
    if (std::optional<stay_reason> kept = why_kept(old_status, places)) {
        why = {*kept};
        return move_result::failed;
    }
    if (!create_directory_path(directory_of(move.new_path))) {
        why = {stay_reason::system_error, errno};
        return move_result::failed;
    }
    file_descriptor new_parent = open_parent(move.new_path);
    const std::string new_name(base_name(move.new_path));
    if (!new_parent.is_open() ||
        renameat(old_parent.number, old_name.c_str(), new_parent.number, new_name.c_str()) != 0) {
        why = failure_reason(errno);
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

// Renames the folder and has the entries follow it; what stays is reported, and fails the run.
void make_move(run_state& run, const folder_move& move, const kept_places& places,
               rename_outcome& outcome) {
    const std::string& home = run.home;
    stay why;
    const std::vector<std::size_t> by_links = reached_through_links(run, move.old_path);
    std::vector<folder_result>& said = outcome.report.folders;
    switch (carry_out(move, why, places)) {
        case move_result::moved:
            said.push_back(result_of(folder_fate::renamed, home, move));
            follow_move(run, move);
            for (std::size_t i : by_links)
                said.push_back({folder_fate::link_left,
                                std::string(run.current_assignments.name_at(i)),
                                run.current_assignments[i].path_text(), shown(home, move.old_path),
                                stay_reason::reached_through_link});
            break;
        case move_result::already:
            follow_move(run, move);
            break;
        case move_result::absent:
            break;
        case move_result::failed:
            said.push_back(result_of(folder_fate::stayed, home, move, why));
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

// A default whose folder may have to move: the first of its name with a relative path and an
// entry in the list.
struct move_candidate {
    std::string_view name;
    std::string_view default_path;  // as the defaults give it, untranslated
    std::string_view entry_path;    // as the list stores it
    std::string translated;         // the default's path in this language
    std::string fresh;              // the full path of `translated`; empty when it leaves the home
    std::string entry;              // the full path of the entry's folder; empty when outside it
};

std::vector<move_candidate> defaults_with_entries(const run_state& run) {
    const assignment_list& defaults = run.default_assignments;
    const first_elements first = find_first_elements(defaults, run.current_assignments);
    std::vector<move_candidate> found;
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const assignment_view entry = defaults[i];
        if (entry.path.starts_with('/') || !seen.insert(entry.name).second)
            continue;
        if (const std::size_t current = first.at(entry.name); current != no_element)
            found.push_back(move_candidate{defaults.name_at(i),
                                           entry.path,
                                           run.current_assignments[current].path,
                                           {},
                                           {},
                                           {}});
    }
    return found;
}

// Whether an entry may name a folder of the home other than the default's in this language:
// the same text means the same folder, and a path outside the home is the user's own.
bool may_carry_another_name(home_directory& home, const move_candidate& candidate) {
    return candidate.entry_path != candidate.translated &&
           place_in_home(home, candidate.entry_path).has_value();
}

// Where the folder of a candidate is and where this language puts it, both as full paths.
void place_candidate(const std::string& home, home_directory& home_paths,
                     move_candidate& candidate) {
    if (stays_in_home(candidate.translated))
        candidate.fresh = normal_form(absolute_form(home, candidate.translated));
    // Where the entry lies in the home, however it is written; one outside never moves.
    if (const std::optional<std::string> place = place_in_home(home_paths, candidate.entry_path))
        candidate.entry = normal_form(absolute_form(home, *place));
}

// Which folders move where; with a `report`, what stays and what is left over goes into it.
folder_plan plan_moves(run_state& run, const kept_places& places, rename_report* report) {
    folder_plan plan;
    const std::string& home = run.home;
    std::vector<move_candidate> candidates = defaults_with_entries(run);
    home_directory home_paths = home_directory_of(home);
    bool any_may_carry = false;
    for (move_candidate& candidate : candidates) {
        candidate.translated = translate_default_path(run.name_converter, candidate.default_path);
        any_may_carry = any_may_carry || may_carry_another_name(home_paths, candidate);
    }
    // A login whose entries all name this language's folders, or the user's own, stops here.
    if (!any_may_carry && report == nullptr)
        return plan;
    // Parents before children.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const move_candidate& one, const move_candidate& other) {
                         return depth(normal_form(one.default_path)) <
                                depth(normal_form(other.default_path));
                     });
    bool any_differs = false;
    for (move_candidate& candidate : candidates) {
        place_candidate(home, home_paths, candidate);
        any_differs =
            any_differs || (!candidate.entry.empty() && candidate.fresh != candidate.entry);
    }
    // The catalogues of every language are read only when some folder may carry another's.
    if (!any_differs && report == nullptr)
        return plan;
    std::vector<std::string_view> default_paths;
    default_paths.reserve(candidates.size());
    for (const move_candidate& candidate : candidates)
        default_paths.push_back(candidate.default_path);
    const std::vector<text_list> names = names_in_every_language(run, default_paths);
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const move_candidate& candidate = candidates[k];
        const std::string& fresh = candidate.fresh;
        const std::string& entry = candidate.entry;
        if (fresh.empty() || entry.empty())
            continue;
        bool carries_a_name = false;
        for (const std::string& form : names[k]) {
            const std::string full = normal_form(absolute_form(home, form));
            carries_a_name = carries_a_name || full == entry;
            // A folder of another language's name beside this language's folder stays as it is.
            if (report != nullptr && entry == fresh && full != fresh && is_directory(full))
                report->folders.push_back({folder_fate::left_over, std::string(candidate.name),
                                           shown(home, full), shown(home, fresh),
                                           stay_reason::new_name_in_use});
        }
        if (entry == fresh || !carries_a_name)
            continue;
        folder_move move{std::string(candidate.name), path_after_moves(plan.moves, entry), fresh};
        // Judged as things will be once the folders before it have moved.
        const judgement verdict =
            judge_move(entry, path_before_moves(plan.moves, move.new_path), places);
        if (verdict.kind == move_kind::nothing_there)
            continue;
        if (verdict.kind == move_kind::stays) {
            ++plan.stayed;
            if (report != nullptr)
                report->folders.push_back(result_of(folder_fate::stayed, home, move, verdict.why));
            continue;
        }
        plan.moves.push_back(std::move(move));
        plan.kinds.push_back(verdict.kind);
    }
    return plan;
}

// Whether every move of a journal is one that --rename makes: a default's folder in the home,
// from one of that default's names to another, as the moves before it left the names.
bool moves_only_default_folders(const run_state& run, std::span<const folder_move> moves) {
    const assignment_list& defaults = run.default_assignments;
    std::vector<std::string_view> names, paths;
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const assignment_view entry = defaults[i];
        if (!entry.path.starts_with('/') && seen.insert(entry.name).second) {
            names.push_back(entry.name);
            paths.push_back(entry.path);
        }
    }
    std::vector<text_list> forms = names_in_every_language(run, paths);
    for (std::size_t j = 0; j < paths.size(); ++j)
        forms[j].push_back(translate_default_path(run.name_converter, paths[j]));
    const std::string home = normal_form(run.home);
    for (std::size_t k = 0; k < moves.size(); ++k) {
        const folder_move& move = moves[k];
        const auto named = std::find(names.begin(), names.end(), move.name);
        if (named == names.end() || move.old_path == move.new_path)
            return false;
        const text_list& known = forms[static_cast<std::size_t>(named - names.begin())];
        const auto is_a_name = [&](const std::string& path) {
            if (!lies_in(path, home) || path == home)
                return false;
            return std::any_of(known.begin(), known.end(), [&](const std::string& form) {
                if (!stays_in_home(form))
                    return false;
                const std::string full = normal_form(absolute_form(run.home, form));
                return full == path || path_after_moves(moves.first(k), full) == path;
            });
        };
        if (!is_a_name(move.old_path) || !is_a_name(move.new_path))
            return false;
    }
    return true;
}

// The journal a killed run left, when its moves are to be made: one that cannot be read, or
// that names any other move, is reported and left as it is.
bool journal_to_finish(run_state& run, const rename_journal& journal) {
    if (!journal.read)
        return false;
    // A --set reads no defaults of its own; without any, no move is a default's.
    std::string first_copy;
    if (run.default_assignments.empty())
        static_cast<void>(load_defaults_file(run, first_copy));
    if (moves_only_default_folders(run, journal.moves))
        return true;
    report_journal_left(journal, "it names moves that are no renaming of a default's folder");
    return false;
}

// The moves a killed run recorded, made as far as they still can be; a preview only shows
// where the entries would be.
void finish_journal(run_state& run, const std::vector<folder_move>& moves,
                    const kept_places& places, rename_outcome& outcome) {
    for (const folder_move& move : moves) {
        if (run.options.previews()) {
            if (is_directory(move.old_path))
                outcome.previewed.push_back(move);
            if (is_directory(move.old_path) || is_directory(move.new_path))
                follow_move(run, move);
            continue;
        }
        make_move(run, move, places, outcome);
    }
}

void rename_folders(run_state& run, const list_target& target, const kept_places& places,
                    rename_outcome& outcome) {
    const std::string& home = run.home;
    rename_report& report = outcome.report;
    folder_plan plan = plan_moves(run, places, &report);
    if (plan.stayed > 0)
        outcome.status = 1;
    if (plan.moves.empty()) {
        report.nothing_to_rename = plan.stayed == 0;
        return;
    }
    if (!run.options.previews()) {
        if (!write_rename_journal(target, plan.moves)) {
            for (const folder_move& move : plan.moves)
                report.folders.push_back(result_of(folder_fate::unrecorded, home, move,
                                                   {stay_reason::renames_not_recorded}));
            report.not_recorded = true;
            outcome.status = 1;
            return;
        }
        outcome.journal_pending = true;
    }
    for (std::size_t k = 0; k < plan.moves.size(); ++k) {
        const folder_move& move = plan.moves[k];
        if (plan.kinds[k] == move_kind::by_hand) {
            report.folders.push_back(result_of(folder_fate::adopted, home, move));
            follow_move(run, move);
            continue;
        }
        if (plan.kinds[k] == move_kind::same_folder) {
            follow_move(run, move);
            continue;
        }
        if (run.options.previews()) {
            report.folders.push_back(result_of(folder_fate::renamed, home, move));
            outcome.previewed.push_back(move);
            follow_move(run, move);
            continue;
        }
        make_move(run, move, places, outcome);
    }
}

}  // namespace

std::vector<folder_move> folders_hinted_at(run_state& run, const list_target& target) {
    std::vector<folder_move> hinted;
    // Without the session's locale the run knows only the untranslated names.
    if (run.options.force_mode || run.options.set_name || !run.locale_installed)
        return hinted;
    // Folders named for the locale the run has now, as the locale file records, need no look
    // into the catalogues at every login.
    if (locale_file_records_current(run.home))
        return hinted;
    folder_plan plan = plan_moves(run, places_of(run, target), nullptr);
    for (std::size_t k = 0; k < plan.moves.size(); ++k) {
        if (plan.kinds[k] == move_kind::rename)
            hinted.push_back(std::move(plan.moves[k]));
    }
    return hinted;
}

void hint_at_renaming(run_state& run, const list_target& target) {
    std::string names;
    for (const folder_move& move : folders_hinted_at(run, target))
        names.append(names.empty() ? "" : ", ").append(move.name);
    if (!names.empty())
        std::fprintf(stderr,
                     "The folders of %s have names of another language; "
                     "xdg-homeplaces-update --rename moves them to this language's names\n",
                     names.c_str());
}

rename_outcome finish_journal_and_rename(run_state& run, const list_target& target) {
    rename_outcome outcome;
    outcome.report.preview = run.options.previews();
    const rename_journal journal = read_rename_journal(target);
    const bool finishing = journal_to_finish(run, journal);
    if (finishing) {
        if (!run.options.previews())
            outcome.journal_pending = true;
        finish_journal(run, journal.moves, places_of(run, target), outcome);
    }
    if (run.options.rename_mode) {
        // A journal left as it is would be lost under a new one.
        if (journal.present && !finishing) {
            outcome.report.not_recorded = true;
            outcome.status = 1;
        } else {
            rename_folders(run, target, places_of(run, target), outcome);
        }
    }
    return outcome;
}

}  // namespace updater
