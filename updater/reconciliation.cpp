#include "reconciliation.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "configuration_search.h"
#include "home_relative_path.h"
#include "name_localisation.h"
#include "run_state.h"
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

void add_new_assignment(const dir_assignment& default_entry, const std::string& path,
                        const std::string& full_path) {
    run_state& run = state();
    if (!run.dummy_target && !create_directory_path(full_path)) {
        report_uncreatable(full_path);
        return;
    }
    run.list_changed = true;
    append_assignment(run.current_assignments, default_entry.name, path);
}

void change_assignment(dir_assignment& existing, const std::string& path,
                       const std::string& full_path) {
    run_state& run = state();
    if (!run.dummy_target && !create_directory_path(full_path)) {
        report_uncreatable(full_path);
        return;
    }
    run.list_changed = true;
    std::printf("Moving %s directory from %s to %s\n", existing.name.c_str(), existing.path.c_str(),
                path.c_str());
    existing.path = path;
}

void reconcile_one(const dir_assignment& default_entry) {
    run_state& run = state();
    dir_assignment* existing = find_assignment(run.current_assignments, default_entry.name);

    if (existing != nullptr && !run.force_mode) {
        std::string full_path = absolute_form(existing->path);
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
            std::string full_path = join_text(home_directory(), "/", row->directory);
            if (is_directory(full_path)) {
                add_new_assignment(default_entry, std::string(row->directory), full_path);
                return;
            }
        }
    }

    std::string path = translate_default_path(default_entry.path);
    std::string full_path = absolute_form(path);
    if (existing == nullptr) {
        add_new_assignment(default_entry, path, full_path);
    } else if (path != existing->path) {
        change_assignment(*existing, path, full_path);
    }
}

}  // namespace

void reconcile_defaults() {
    for (const dir_assignment& default_entry : state().default_assignments) {
        reconcile_one(default_entry);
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
