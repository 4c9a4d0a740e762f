// SPDX-License-Identifier: MIT
#pragma once
// The names default paths have in every language whose catalogue is installed: a folder made
// in any of them is the updater's own, whatever language the user had then.

#include <span>
#include <string_view>
#include <vector>

#include "steps/run_state.h"
#include "support/text_utilities.h"

namespace updater {

// For each default path, the forms a folder made for it may have: untranslated and in each
// language whose catalogue of the text domain is installed in the catalogue directory it is
// bound to, in UTF-8 and in the filename encoding, each once. The catalogue files are read
// themselves, so the locale, the environment and the C library's version have no say.
std::vector<text_list> names_in_every_language(const run_state& run,
                                               std::span<const std::string_view> default_paths);

}  // namespace updater
