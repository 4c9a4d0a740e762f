// SPDX-License-Identifier: MIT
#pragma once
// The message of every end of a run, written in one place.

#include <string>
#include <string_view>

#include "support/run_end.h"

namespace updater {

// The line that says why the run ended, newline included.
std::string run_end_message(const run_end& end);

// Writes the message to standard error after `prefix`; the run's exit status, 1.
int say_run_end(const run_end& end, std::string_view prefix = "");

}  // namespace updater
