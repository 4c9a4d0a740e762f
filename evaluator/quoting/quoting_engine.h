// SPDX-License-Identifier: MIT
#pragma once
// Quotes an operand for a diagnostic with the locale's marks and backslash escapes.

#include <cstddef>

namespace evaluator {

// Writes at most buffer_size bytes; returns the full length of the quoted text (no NUL).
std::size_t quote_into_buffer(char* buffer, std::size_t buffer_size, const char* text);

}  // namespace evaluator
