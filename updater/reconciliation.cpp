// SPDX-License-Identifier: MIT
#include "reconciliation.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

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

std::uint64_t load_word(const char* bytes, std::size_t size) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, size);
    return word;
}

// From the length and the first and last bytes, which tell the names of a list apart at a few
// instructions each; the table compares whole names anyway.
std::uint64_t name_hash(std::string_view name) {
    std::size_t size = name.size();
    std::uint64_t word = size;
    if (size >= 8) {
        word ^= load_word(name.data(), 8) ^
                (load_word(name.data() + size - 8, 8) * 0xC2B2AE3D27D4EB4FULL);
    } else if (size >= 4) {
        word ^= (load_word(name.data(), 4) << 32) ^ (load_word(name.data() + size - 4, 4) << 8);
    } else {
        for (char c : name)
            word = (word << 8) ^ static_cast<unsigned char>(c);
    }
    return word * 0x9E3779B97F4A7C15ULL;
}

// The slot of the name, or the free one where it would go.
first_elements::slot& slot_for(first_elements& index, std::string_view name) {
    for (std::size_t i = name_hash(name) >> index.shift;; i = (i + 1) & index.mask) {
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

void add_new_assignment(run_state& run, std::string_view name, std::size_t& element,
                        const std::string& path, const std::string& full_path) {
    if (!make_room_for(run, full_path))
        return;
    append_assignment(run.current_assignments, name, path);
    element = run.current_assignments.size() - 1;
}

void change_assignment(run_state& run, std::size_t element, const std::string& path,
                       const std::string& full_path) {
    if (!make_room_for(run, full_path))
        return;
    assignment_view existing = run.current_assignments[element];
    std::printf("Moving %s directory from %s to %s\n", existing.name.data(), existing.path_text(),
                path.c_str());
    run.current_assignments.replace_path(element, path);
}

// `element` is the first element of the default's name, or no_element; an appended element
// becomes it.
// `full_path` is storage reused from one default to the next.
void reconcile_one(run_state& run, assignment_view default_entry, std::size_t& element,
                   std::string& full_path) {
    bool exists = element != no_element;

    if (exists && !run.force_mode) {
        assignment_view existing = run.current_assignments[element];
        absolute_form_into(home_directory(run), existing.path, full_path);
        if (is_directory(full_path))
            return;
        std::fprintf(stderr, "%s was removed, reassigning %s to homedir\n", full_path.c_str(),
                     existing.name.data());
        run.current_assignments.replace_path(element, "");
        run.list_changed = true;
        return;
    }

    if (!exists && !run.force_mode) {
        if (const untranslated_dir_name* row = find_untranslated(default_entry.name)) {
            std::string untranslated = join_text(home_directory(run), "/", row->directory);
            if (is_directory(untranslated)) {
                add_new_assignment(run, default_entry.name, element, std::string(row->directory),
                                   untranslated);
                return;
            }
        }
    }

    std::string path = translate_default_path(run, default_entry.path);
    absolute_form_into(home_directory(run), path, full_path);
    if (!exists) {
        add_new_assignment(run, default_entry.name, element, path, full_path);
    } else if (path != run.current_assignments[element].path) {
        change_assignment(run, element, path, full_path);
    }
}

}  // namespace

void reconcile_defaults(run_state& run) {
    first_elements index = index_first_elements(run.default_assignments, run.current_assignments);
    std::string full_path;
    for (assignment_view default_entry : run.default_assignments)
        reconcile_one(run, default_entry, slot_for(index, default_entry.name).element, full_path);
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
