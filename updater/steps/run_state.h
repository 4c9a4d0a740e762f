// SPDX-License-Identifier: MIT
#pragma once
// The state of one run, made by run_program and handed to each step; it lives until the
// process ends.

#include <iconv.h>

#include <optional>
#include <string>

#include "formats/dir_assignment.h"

namespace updater {

// What the command line asks of a run.
struct run_options {
    bool force_mode = false;
    bool rename_mode = false;  // move the folders named in another language first
    std::optional<std::string> dummy_target;
    std::optional<std::string> set_name;
    std::optional<std::string> set_path;

    // A --dummy-output run shows what it would write and changes nothing on disk.
    bool previews() const { return dummy_target.has_value(); }
};

struct run_state {
    std::string home;  // the home directory, found before any step
    run_options options;
    assignment_list current_assignments;  // what the list file is written from
    assignment_list default_assignments;
    std::optional<std::string> encoding_name;  // absent means UTF-8
    std::optional<iconv_t> name_converter;     // from UTF-8 to encoding_name
    bool settings_enabled = true;
    bool list_changed = false;
};

}  // namespace updater
