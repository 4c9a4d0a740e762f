// SPDX-License-Identifier: MIT
#pragma once
// Why a folder kept its name when the folders were renamed: the reasons a rename gives, as
// values, and each one's text in the user's language.

#include <string>

namespace companion {

enum class stay_reason {
    other_owner,           // the folder belongs to another user
    new_place_inside,      // its new name's place lies inside the folder
    new_name_not_folder,   // something that is not a folder has the new name
    new_name_not_empty,    // a folder by the new name exists and holds something
    other_file_system,     // its new place is on another file system
    new_name_in_use,       // the list names the folder of the new name already
    reached_through_link,  // an entry reaches the folder through a link
    renames_not_recorded,  // the record of the renames could not be saved
    system_error,          // the system refused, for the reason an errno gives
};

// `error` is the errno of a system_error, 0 when it is not known.
std::string stay_reason_text(stay_reason reason, int error = 0);

}  // namespace companion
