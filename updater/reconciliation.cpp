// SPDX-License-Identifier: MIT
#include "reconciliation.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "configuration_search.h"
#include "folder_move.h"
#include "home_relative_path.h"
#include "name_localisation.h"
#include "text_utilities.h"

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

bool make_one_directory(const char* path) {
    return mkdir(path, 0755) == 0 || errno == EEXIST;
}

void report_uncreatable(const std::string& path) {
    std::fprintf(stderr, "Can't create dir %s\n", path.c_str());
}

// What one pass over the defaults keeps from one default to the next.
struct pass_state {
    std::string full_path;  // storage reused for each default's full path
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
    if (!run.dummy_target)
        return false;
    std::string normal = normal_form(path);
    return pass.planned.contains(normal) ||
           (!pass.previewed_moves.empty() &&
            is_directory(path_before_moves(pass.previewed_moves, normal)));
}

// Creates the directory unless the run only shows what it would write; true, with the list
// marked changed, when the assignment may take the path.
bool make_room_for(run_state& run, pass_state& pass, const std::string& full_path) {
    if (run.dummy_target) {
        plan_directory_path(pass, full_path);
    } else if (!create_directory_path(full_path)) {
        report_uncreatable(full_path);
        return false;
    }
    run.list_changed = true;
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

// A directory that is gone may only be out of reach for now when it lies outside the home or
// behind a broken link; only a folder the user removed from the home is given up.
bool may_come_back(std::string_view home, std::string_view stored, const std::string& full) {
    bool outside_home = stored.starts_with('/') && home_relative_path(home, stored) == stored;
    return outside_home || passes_through_broken_link(full);
}

constexpr std::size_t no_element = SIZE_MAX;

// Where each default's name first occurs in the list, so that the list is scanned once however
// many defaults there are: a hash table of the defaults' names, which are few.
struct first_elements {
    struct slot {
        std::string_view name;
        std::size_t element = no_element;
        bool used = false;
    };
    std::vector<slot> slots;
    std::size_t mask = 0;
    int shift = 0;  // a hash's top bits choose the first slot
};

// The slot of the name, or the free one where it would go.
first_elements::slot& slot_for(first_elements& index, std::string_view name) {
    // Names alike but for a few bytes anywhere must still spread: the whole name is hashed.
    for (std::size_t i = std::hash<std::string_view>{}(name) >> index.shift;;
         i = (i + 1) & index.mask) {
        first_elements::slot& slot = index.slots[i];
        if (!slot.used || slot.name == name)
            return slot;
    }
}

first_elements index_first_elements(const assignment_list& defaults, const assignment_list& list) {
    first_elements index;
    std::size_t size = 8;
    index.shift = 61;
    while (size < 2 * defaults.size()) {
        size *= 2;
        --index.shift;
    }
    index.slots.resize(size);
    index.mask = size - 1;
    std::size_t unseen = 0;
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        first_elements::slot& slot = slot_for(index, defaults.name_at(i));
        if (!slot.used) {
            slot = {defaults.name_at(i), no_element, true};
            ++unseen;
        }
    }
    // Lookups see the first element of a name: the scan ends when every name has been seen.
    for (std::size_t i = 0; i < list.size() && unseen > 0; ++i) {
        first_elements::slot& slot = slot_for(index, list.name_at(i));
        if (slot.used && slot.element == no_element) {
            slot.element = i;
            --unseen;
        }
    }
    return index;
}

void add_new_assignment(run_state& run, pass_state& pass, std::string_view name,
                        std::size_t& element, const std::string& path,
                        const std::string& full_path) {
    if (!make_room_for(run, pass, full_path))
        return;
    append_assignment(run.current_assignments, name, path);
    element = run.current_assignments.size() - 1;
}

void change_assignment(run_state& run, pass_state& pass, std::size_t element,
                       const std::string& path, const std::string& full_path) {
    if (!make_room_for(run, pass, full_path))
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

    if (exists && !run.force_mode) {
        assignment_view existing = run.current_assignments[element];
        absolute_form_into(home_directory(run), existing.path, full_path);
        if (is_or_becomes_directory(run, pass, full_path))
            return;
        if (may_come_back(home_directory(run), existing.path, full_path)) {
            std::fprintf(stderr, "%s is missing, keeping %s as it is\n", full_path.c_str(),
                         existing.name.data());
            return;
        }
        std::fprintf(stderr, "%s was removed, reassigning %s to homedir\n", full_path.c_str(),
                     existing.name.data());
        run.current_assignments.replace_path(element, "");
        run.list_changed = true;
        return;
    }

    if (!exists && !run.force_mode) {
        if (const untranslated_dir_name* row = find_untranslated(default_entry.name)) {
            std::string untranslated = join_text(home_directory(run), "/", row->directory);
            if (is_or_becomes_directory(run, pass, untranslated)) {
                add_new_assignment(run, pass, default_entry.name, element,
                                   std::string(row->directory), untranslated);
                return;
            }
        }
    }

    std::string path = translate_default_path(run, default_entry.path);
    absolute_form_into(home_directory(run), path, full_path);
    if (!exists) {
        add_new_assignment(run, pass, default_entry.name, element, path, full_path);
    } else if (path != run.current_assignments[element].path) {
        change_assignment(run, pass, element, path, full_path);
    }
}

}  // namespace

void reconcile_defaults(run_state& run, std::span<const folder_move> previewed_moves) {
    first_elements index = index_first_elements(run.default_assignments, run.current_assignments);
    pass_state pass;
    pass.previewed_moves = previewed_moves;
    for (assignment_view default_entry : run.default_assignments)
        reconcile_one(run, pass, default_entry, slot_for(index, default_entry.name).element);
}

bool create_directory_path(const std::string& path) {
    std::string partial = path;
    std::size_t i = 0;
    while (i < partial.size()) {
        while (i < partial.size() && partial[i] == '/')
            ++i;
        while (i < partial.size() && partial[i] != '/')
            ++i;
        if (i < partial.size()) {
            partial[i] = '\0';
            bool made = make_one_directory(partial.c_str());
            partial[i] = '/';
            if (!made)
                return false;
        }
    }
    return make_one_directory(partial.c_str());
}

}  // namespace updater
