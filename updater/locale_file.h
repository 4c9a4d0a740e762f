// SPDX-License-Identifier: MIT
#pragma once
// homeplaces.locale: the message locale that the directory names were made for.

#include <string_view>

#include "run_state.h"

namespace updater {

// The locale name without its character set and anything after it.
std::string_view locale_file_text(std::string_view locale_name);

// Writes the file in place; a failure is reported and changes nothing else.
void write_locale_file(run_state& run);

}  // namespace updater
