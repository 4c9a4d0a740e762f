// SPDX-License-Identifier: MIT
#pragma once
// Copies in heap blocks of exactly their size, so that AddressSanitizer catches any read or
// write past their end.

#include <memory>
#include <string_view>

namespace fuzzing {

// The bytes alone, without a terminating NUL.
std::unique_ptr<char[]> exact_copy(std::string_view bytes);

// The bytes and a terminating NUL, nothing after it.
std::unique_ptr<char[]> exact_text(std::string_view bytes);

}  // namespace fuzzing
