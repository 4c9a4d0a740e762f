// SPDX-License-Identifier: MIT
#pragma once
// String, integer and file comparisons of two operands.

#include <string_view>

namespace evaluator {

// One of the twelve operator words, matched whole.
bool is_binary_operator(std::string_view word);

// The comparison whose left operand is at `position` (or, when left_is_length, the "-l" before it);
// leaves `position` just past the right operand.
bool evaluate_binary(bool left_is_length);

}  // namespace evaluator
