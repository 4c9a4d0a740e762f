// SPDX-License-Identifier: MIT
#pragma once
// What renaming the folders did, as values: which folders moved, which stayed and why. The
// run's English lines are written from it, and the session companion's texts in the user's
// language.

#include <string>
#include <vector>

namespace updater {

// Why a folder kept its name.
enum class stay_reason {
    other_owner,           // the folder belongs to another user
    holds_list,            // it holds homeplaces.dirs
    holds_configuration,   // it holds the configuration directory
    new_place_inside,      // its new name's place lies inside the folder
    new_name_not_folder,   // something that is not a folder has the new name
    new_name_not_empty,    // a folder by the new name exists and holds something
    other_file_system,     // its new place is on another file system
    new_name_in_use,       // the list names the folder of the new name already
    reached_through_link,  // an entry reaches the folder through a link
    renames_not_recorded,  // the record of the renames could not be saved
    system_error,          // the system refused, for the reason an errno gives
};

enum class folder_fate {
    renamed,     // moved to its new name
    adopted,     // the user had renamed it already: only the entries followed
    stayed,      // it kept its name, for `reason`
    left_over,   // a folder of another language's name beside the one the entry names
    link_left,   // an entry that reaches a moved folder through a link stays as it was
    unrecorded,  // it was to move, but the renames could not be recorded
};

// One folder's part in a rename. Paths as the list stores them: below the home, relative to it.
struct folder_result {
    folder_fate fate = folder_fate::renamed;
    std::string name;      // the list name: the default's, or the entry's for link_left
    std::string old_path;  // the folder now, or before it moved; the entry's path for link_left
    std::string new_path;  // its name in this language; the folder the link reaches for link_left
    stay_reason reason = stay_reason::system_error;
    int error = 0;  // the errno of a system_error
};

struct rename_report {
    std::vector<folder_result> folders;  // in the order they were dealt with
    bool nothing_to_rename = false;      // every folder has this language's name already
    bool not_recorded = false;           // no folder was renamed: the renames were not recorded
    bool preview = false;                // nothing moved: the report says what would
};

// The run's English lines of the report, each on its stream: what moved and what is left over
// on standard output, what stayed on standard error.
void say_rename_report(const rename_report& report);

}  // namespace updater
