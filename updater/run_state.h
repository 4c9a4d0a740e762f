// SPDX-License-Identifier: MIT
#pragma once
// The state of one run, made by run_program and handed to each step; it lives until the
// process ends.

#include <iconv.h>

#include <optional>
#include <string>

#include "dir_assignment.h"

namespace updater {

struct run_state {
    std::optional<std::string> home_dir;  // filled at first need
    assignment_list current_assignments;  // what the list file is written from
    assignment_list default_assignments;
    std::optional<std::string> dummy_target;
    std::optional<std::string> encoding_name;  // absent means UTF-8
    std::optional<iconv_t> name_converter;     // from UTF-8 to encoding_name
    bool settings_enabled = true;
    bool list_changed = false;
    // The list file exists but could not be read whole: replacing it would lose the user's lines.
    bool list_unreadable = false;

    // Taken from the command line.
    bool force_mode = false;
    bool rename_mode = false;  // move the folders named in another language first
    std::optional<std::string> set_name;
    std::optional<std::string> set_path;
};

}  // namespace updater
