// SPDX-License-Identifier: MIT
#pragma once
// Default directory names in the user's language and filename encoding.

#include <iconv.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "steps/run_state.h"
#include "support/run_end.h"

namespace updater {

// Opens the converter from UTF-8 to encoding_name; gives back why the run ends when it cannot.
[[nodiscard]] step_result open_name_converter(run_state& run);

// What the text of one component of a path becomes.
using component_translator = std::function<std::string_view(const std::string& component)>;

// Each component replaced by what `translate` gives for it; runs of '/' become one.
std::string translate_components(std::string_view path, const component_translator& translate);

// Each component translated through the catalogue, in UTF-8; runs of '/' become one.
std::string translate_components(std::string_view path);

// A UTF-8 name in the filename encoding, or unchanged when that cannot hold it.
std::string in_filename_encoding(const std::optional<iconv_t>& converter, std::string name);

// Each component translated through the catalogue, then converted to the filename encoding.
// `converter` is the run's name_converter.
std::string translate_default_path(const std::optional<iconv_t>& converter,
                                   std::string_view default_path);

}  // namespace updater
