// SPDX-License-Identifier: MIT
#pragma once
// Expressions of any length: "-o" over "-a" chains of terms, "!" runs and parenthesis groups.

namespace evaluator {

// The value of the expression at `position`; leaves `position` at the first word that does not
// continue it. Every term is evaluated, also once the value is decided.
bool parse_expression();

}  // namespace evaluator
