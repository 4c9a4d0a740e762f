// SPDX-License-Identifier: MIT
#include "run/command_line.h"

#include <string_view>

#include "support/text_utilities.h"

namespace updater {

const char* const usage_line =
    "Usage: xdg-homeplaces-update [--force] [--dummy-output <path>] [--set DIR path]";

command_line parse_command_line(std::span<char* const> arguments) {
    command_line result;
    run_options& options = result.options;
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
            options.force_mode = true;
        } else if (argument == "--dummy-output" && left >= 1) {
            options.dummy_target = arguments[++i];
        } else if (argument == "--set" && left >= 2) {
            options.set_name = arguments[i + 1];
            options.set_path = arguments[i + 2];
            i += 2;
            if (!is_shell_name(*options.set_name)) {
                result.outcome = command_outcome::invalid_set_name;
                result.offending = *options.set_name;
                return result;
            }
            if (!options.set_path->starts_with('/')) {
                result.outcome = command_outcome::relative_set_path;
                result.offending = *options.set_path;
                return result;
            }
        } else {
            result.outcome = command_outcome::invalid_argument;
            result.offending = argument;
            return result;
        }
    }
    return result;
}

}  // namespace updater
