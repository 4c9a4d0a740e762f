// SPDX-License-Identifier: MIT
#pragma once
// Default directory names in the user's language and filename encoding.

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

#include "steps/run_state.h"

namespace updater {

// Opens the converter from UTF-8 to encoding_name; false, reported, when it cannot.
bool open_name_converter(run_state& run);

// Each component translated through the catalogue, then converted to the filename encoding.
// `converter` is the run's name_converter.
std::string translate_default_path(const std::optional<iconv_t>& converter,
                                   std::string_view default_path);

}  // namespace updater
