// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <string_view>

#include "text_utilities.h"

namespace updater {

const char* const usage_line =
    "Usage: xdg-homeplaces-update [--force] [--dummy-output <path>] [--set DIR path]\n"
    "       xdg-homeplaces-update --rename [--dummy-output <path>]";

command_line parse_command_line(std::span<char* const> arguments) {
    command_line result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::size_t left = arguments.size() - i - 1;
        if (argument == "--help") {
            result.outcome = command_outcome::help;
            return result;
        }
        if (argument == "--version") {
            result.outcome = command_outcome::version;
            return result;
        }
        if (argument == "--force") {
            result.force_mode = true;
        } else if (argument == "--rename") {
            result.rename_mode = true;
        } else if (argument == "--dummy-output" && left >= 1) {
            result.dummy_target = arguments[++i];
        } else if (argument == "--set" && left >= 2) {
            result.set_name = arguments[i + 1];
            result.set_path = arguments[i + 2];
            i += 2;
            if (!is_shell_name(*result.set_name)) {
                result.outcome = command_outcome::invalid_set_name;
                result.offending = *result.set_name;
                return result;
            }
            if (!result.set_path->starts_with('/')) {
                result.outcome = command_outcome::relative_set_path;
                result.offending = *result.set_path;
                return result;
            }
        } else {
            result.outcome = command_outcome::invalid_argument;
            result.offending = argument;
            return result;
        }
    }
    // Moving the folders and pointing the entries elsewhere exclude each other.
    if (result.rename_mode && (result.set_name || result.force_mode)) {
        result.outcome = command_outcome::rename_conflict;
        result.offending = result.set_name ? "--set" : "--force";
    }
    return result;
}

}  // namespace updater
