// SPDX-License-Identifier: MIT
#pragma once
// The command line: xdg-homeplaces-update [--force] [--dummy-output <path>] [--set DIR path]

#include <optional>
#include <span>
#include <string>

#include "steps/run_state.h"

namespace updater {

extern const char* const usage_line;

enum class command_outcome {
    run,
    help,
    version,
    invalid_argument,   // `offending` is the argument
    invalid_set_name,   // `offending` is a --set name unfit for a shell variable
    relative_set_path,  // `offending` is the --set path
};

struct command_line {
    command_outcome outcome = command_outcome::run;
    std::string offending;
    run_options options;
};

// Takes the arguments after the program name, left to right, up to one that stops the run.
command_line parse_command_line(std::span<char* const> arguments);

}  // namespace updater
