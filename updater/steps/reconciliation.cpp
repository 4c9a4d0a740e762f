// SPDX-License-Identifier: MIT
#include "steps/reconciliation.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "steps/configuration_search.h"
#include "steps/name_localisation.h"
#include "support/directory_paths.h"
#include "support/folder_move.h"
#include "support/home_relative_path.h"
#include "support/text_utilities.h"

namespace updater {

namespace {

struct untranslated_dir_name {
    std::string_view name;
    std::string_view directory;
};

// Kept under their English names when the home directory already has them.
constexpr std::array<untranslated_dir_name, 3> untranslated_dir_names{{
    {"DESKTOP", "Desktop"},
    {"TEMPLATES", "Templates"},
    {"PUBLICSHARE", "Public"},
}};

const untranslated_dir_name* find_untranslated(std::string_view name) {
    for (const untranslated_dir_name& row : untranslated_dir_names) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

void report_uncreatable(const std::string& path) {
    std::fprintf(stderr, "Can't create dir %s\n", path.c_str());
}

// What one pass over the defaults keeps from one default to the next.
struct pass_state {
    home_directory home;
    std::string full_path;  // storage reused for each default's full path
    // A pass that only decides whether the run writes: it stops at the first directory to
    // make or entry to change, and keeps what it would say in `said`.
    bool deciding = false;
    bool writes = false;
    std::string said;
    // A run that only shows what it would write counts what the real run would create as
    // made: each level of each path, in the form normal_form gives.
    std::unordered_set<std::string> planned;
    // The folders a preview of --rename would move: what lies at their new names is still at
    // the old ones.
    std::span<const folder_move> previewed_moves;
};

void plan_directory_path(pass_state& pass, std::string_view path) {
    std::string normal = normal_form(path);
    for (std::size_t slash = normal.find('/', 1); slash != std::string::npos;
         slash = normal.find('/', slash + 1))
        pass.planned.insert(normal.substr(0, slash));
    pass.planned.insert(std::move(normal));
}

bool is_or_becomes_directory(const run_state& run, const pass_state& pass,
                             const std::string& path) {
    if (is_directory(path))
        return true;
    if (!run.options.previews())
        return false;
    std::string normal = normal_form(path);
    return pass.planned.contains(normal) ||
           (!pass.previewed_moves.empty() &&
            is_directory(path_before_moves(pass.previewed_moves, normal)));
}

// Creates the directory, or counts it as made when the run only shows what it would write;
// false, reported, when it cannot be made.
bool create_or_plan_directory(const run_state& run, pass_state& pass,
                              const std::string& full_path) {
    if (run.options.previews()) {
        plan_directory_path(pass, full_path);
        return true;
    }
    if (!create_directory_path(full_path)) {
        report_uncreatable(full_path);
        return false;
    }
    return true;
}

// Whether some level of the path is a symbolic link whose target is missing: a disk not
// mounted yet, or a share not reached.
bool passes_through_broken_link(const std::string& full_path) {
    std::string level;
    level.reserve(full_path.size());
    for (std::size_t end = full_path.find('/', 1);; end = full_path.find('/', end + 1)) {
        level.assign(full_path, 0, end);
        struct stat status {};
        if (lstat(level.c_str(), &status) != 0)
            return false;
        if (S_ISLNK(status.st_mode) && stat(level.c_str(), &status) != 0)
            return true;
        if (end == std::string::npos)
            return false;
    }
}

// Whether a default's entry is added or changed: a pass that only decides notes that the run
// would write, and a directory that cannot be made leaves the entry as it is.
bool entry_changes(run_state& run, pass_state& pass, const std::string& full_path) {
    if (pass.deciding) {
        pass.writes = true;
        return false;
    }
    if (!create_or_plan_directory(run, pass, full_path))
        return false;
    run.list_changed = true;
    return true;
}

void add_new_assignment(run_state& run, pass_state& pass, std::string_view name,
                        std::size_t& element, const std::string& path,
                        const std::string& full_path) {
    if (!entry_changes(run, pass, full_path))
        return;
    run.current_assignments.append(name, path);
    element = run.current_assignments.size() - 1;
}

void change_assignment(run_state& run, pass_state& pass, std::size_t element,
                       const std::string& path, const std::string& full_path) {
    if (!entry_changes(run, pass, full_path))
        return;
    assignment_view existing = run.current_assignments[element];
    std::printf("Moving %s directory from %s to %s\n", existing.name.data(), existing.path_text(),
                path.c_str());
    run.current_assignments.replace_path(element, path);
}

// `element` is the first element of the default's name, or no_element; an appended element
// becomes it.
void reconcile_one(run_state& run, pass_state& pass, assignment_view default_entry,
                   std::size_t& element) {
    bool exists = element != no_element;
    std::string& full_path = pass.full_path;

    if (exists && !run.options.force_mode) {
        assignment_view existing = run.current_assignments[element];
        // Outside the home the directory is the user's own, there or not: a disk or a share
        // that does not answer must not hold up a login.
        if (!place_in_home(pass.home, existing.path))
            return;
        absolute_form_into(run.home, existing.path, full_path);
        if (is_or_becomes_directory(run, pass, full_path))
            return;
        // A disk not mounted yet behind a link of the home.
        if (passes_through_broken_link(full_path)) {
            pass.said.append(full_path)
                .append(" is missing, keeping ")
                .append(existing.name)
                .append(" as it is\n");
            return;
        }
        if (pass.deciding) {
            pass.writes = true;
            return;
        }
        std::fprintf(stderr, "%s was removed, reassigning %s to homedir\n", full_path.c_str(),
                     existing.name.data());
        run.current_assignments.replace_path(element, "");
        run.list_changed = true;
        return;
    }

    if (!exists && !run.options.force_mode) {
        if (const untranslated_dir_name* row = find_untranslated(default_entry.name)) {
            std::string untranslated = join_text(run.home, "/", row->directory);
            if (is_or_becomes_directory(run, pass, untranslated)) {
                add_new_assignment(run, pass, default_entry.name, element,
                                   std::string(row->directory), untranslated);
                return;
            }
        }
    }

    std::string path = translate_default_path(run.name_converter, default_entry.path);
    absolute_form_into(run.home, path, full_path);
    if (!exists) {
        add_new_assignment(run, pass, default_entry.name, element, path, full_path);
    } else if (path != run.current_assignments[element].path) {
        change_assignment(run, pass, element, path, full_path);
    }
}

// One pass over the defaults; one that decides stops at the first thing to write, and says
// nothing itself.
void walk_defaults(run_state& run, pass_state& pass) {
    first_elements first = find_first_elements(run.default_assignments, run.current_assignments);
    pass.home = home_directory_of(run.home);
    for (assignment_view default_entry : run.default_assignments) {
        reconcile_one(run, pass, default_entry, first.find(default_entry.name)->second);
        if (pass.deciding) {
            if (pass.writes)
                return;
            continue;
        }
        std::fputs(pass.said.c_str(), stderr);
        pass.said.clear();
    }
}

}  // namespace

void reconcile_defaults(run_state& run, std::span<const folder_move> previewed_moves) {
    pass_state pass;
    pass.previewed_moves = previewed_moves;
    walk_defaults(run, pass);
}

bool reconciliation_writes(run_state& run, std::string& said) {
    pass_state pass;
    pass.deciding = true;
    walk_defaults(run, pass);
    if (!pass.writes)
        said = std::move(pass.said);
    return pass.writes;
}

}  // namespace updater
