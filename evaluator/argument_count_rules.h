// SPDX-License-Identifier: MIT
#pragma once
// The readings of one to four operands, by their count alone.

namespace evaluator {

// The value of the expression formed by the next n (at least 1) words.
bool evaluate_by_count(int n);

}  // namespace evaluator
