// SPDX-License-Identifier: MIT
#pragma once
// Integer operands validated and compared as decimal text, so no operand can overflow.

#include <cstddef>
#include <cstdint>

namespace evaluator {

// Room for the 20 digits of any 64-bit value and the terminating null byte.
inline constexpr int length_text_size = 21;

// A validated operand's number text and the count of its digits, sign and blanks aside.
struct checked_integer {
    const char* number;
    std::size_t digit_count;
};

// check_integer with the digit count kept, so a comparison need not scan the digits again.
checked_integer check_integer_operand(const char* word);

// The order of two validated operands; only the sign counts.
int compare_checked_integers(checked_integer a, checked_integer b);

// The operand's number text (a suffix of the word: "-" kept, blanks and "+" before it skipped);
// an operand that is not an integer ends the program with "invalid integer".
const char* check_integer(const char* word);

// The decimal digits of value, written at the end of the caller's buffer.
char* length_as_decimal(std::uint64_t value, char (&buffer)[length_text_size]);

}  // namespace evaluator
