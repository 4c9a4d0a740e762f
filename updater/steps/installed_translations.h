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

// The languages with a catalogue of the text domain in the catalogue directory it is bound
// to, sorted.
text_list installed_languages();

// For each default path, the forms a folder made for it may have: untranslated and in each
// installed language, in UTF-8 and in the filename encoding, each once. The environment and
// the message locale are as they were when it returns.
std::vector<text_list> names_in_every_language(const run_state& run,
                                               std::span<const std::string_view> default_paths);

}  // namespace updater
