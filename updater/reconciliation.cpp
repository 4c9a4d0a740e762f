// SPDX-License-Identifier: MIT
#include "reconciliation.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "configuration_search.h"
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

// Creates the directory unless the run only shows what it would write; true, with the list
// marked changed, when the assignment may take the path.
bool make_room_for(run_state& run, const std::string& full_path) {
    if (!run.dummy_target && !create_directory_path(full_path)) {
        report_uncreatable(full_path);
        return false;
    }
    run.list_changed = true;
    return true;
}

void add_new_assignment(run_state& run, const dir_assignment& default_entry,
                        const std::string& path, const std::string& full_path) {
    if (make_room_for(run, full_path))
        append_assignment(run.current_assignments, default_entry.name, path);
}

void change_assignment(run_state& run, dir_assignment& existing, const std::string& path,
                       const std::string& full_path) {
    if (!make_room_for(run, full_path))
        return;
    std::printf("Moving %s directory from %s to %s\n", existing.name.c_str(), existing.path.c_str(),
                path.c_str());
    existing.path = path;
}

void reconcile_one(run_state& run, const dir_assignment& default_entry) {
    dir_assignment* existing = find_assignment(run.current_assignments, default_entry.name);

    if (existing != nullptr && !run.force_mode) {
        std::string full_path = absolute_form(home_directory(run), existing->path);
        if (is_directory(full_path))
            return;
        std::fprintf(stderr, "%s was removed, reassigning %s to homedir\n", full_path.c_str(),
                     existing->name.c_str());
        existing->path.clear();
        run.list_changed = true;
        return;
    }

    if (existing == nullptr && !run.force_mode) {
        if (const untranslated_dir_name* row = find_untranslated(default_entry.name)) {
            std::string full_path = join_text(home_directory(run), "/", row->directory);
            if (is_directory(full_path)) {
                add_new_assignment(run, default_entry, std::string(row->directory), full_path);
                return;
            }
        }
    }

    std::string path = translate_default_path(run, default_entry.path);
    std::string full_path = absolute_form(home_directory(run), path);
    if (existing == nullptr) {
        add_new_assignment(run, default_entry, path, full_path);
    } else if (path != existing->path) {
        change_assignment(run, *existing, path, full_path);
    }
}

}  // namespace

void reconcile_defaults(run_state& run) {
    for (const dir_assignment& default_entry : run.default_assignments) {
        reconcile_one(run, default_entry);
    }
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
