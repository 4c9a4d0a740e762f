// SPDX-License-Identifier: MIT
#pragma once
// The updater's readers and its list writer as the targets drive them: every run starts afresh
// and every file lives in the scratch directory, never in a real home or /etc.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dir_assignment.h"

namespace fuzzing {

// Every target that links this starts with the per-user configuration directory in the
// scratch directory and no system one (its LLVMFuzzerInitialize is here).

// The scratch path of a configuration file.
std::string configuration_file(std::string_view name);

// What the list reader makes of homeplaces.dirs; aborts when it calls the file unreadable.
updater::assignment_list read_list();

// What the list reader makes of one line on its own.
std::optional<updater::dir_assignment> parse_list_line(std::string_view line);

// Writes homeplaces.dirs from the assignments; false when the writer refused.
bool write_list(const updater::assignment_list& assignments);

// What the defaults reader makes of homeplaces.defaults, and of one line of it.
updater::assignment_list read_defaults();
std::optional<updater::dir_assignment> parse_defaults_line(std::string_view line);

struct settings {
    bool enabled = true;
    std::optional<std::string> encoding;  // absent: UTF-8

    bool operator==(const settings&) const = default;
};

// The settings after reading homeplaces.conf, and after one more line on top of `before`.
settings read_settings();
settings apply_settings_line(const settings& before, std::string_view line);

// The lines the readers see: split at each newline, each ending at its first NUL byte, or
// whole, as the list's reader keeps them.
enum class nul_bytes { end_a_line, are_kept };
std::vector<std::string_view> file_lines(std::string_view content,
                                         nul_bytes nul = nul_bytes::end_a_line);

}  // namespace fuzzing
