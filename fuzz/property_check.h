// SPDX-License-Identifier: MIT
#pragma once
// A property that fails ends the run loudly, so that libFuzzer keeps the input that broke it.

#include <string_view>

namespace fuzzing {

// Writes "property broken: " and the description to standard error and aborts unless `holds`.
void require(bool holds, std::string_view description);

}  // namespace fuzzing
