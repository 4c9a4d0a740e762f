// SPDX-License-Identifier: MIT
#pragma once
// File, string and descriptor tests of one operand.

#include <string_view>

namespace evaluator {

// Looks only at the letter of a two-character word that begins with "-".
bool is_unary_operator(std::string_view word);

// The test named by the word at `position`, applied to the word after it.
bool evaluate_unary();

}  // namespace evaluator
