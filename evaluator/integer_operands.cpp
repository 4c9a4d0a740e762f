// SPDX-License-Identifier: MIT
#include "integer_operands.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "evaluation_cursor.h"
#include "quoting/result_slots.h"

namespace evaluator {

namespace {

constexpr const char* decimal_digits = "0123456789";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Blanks of the current locale, read as a byte.
bool is_blank(char c) {
    return std::isblank(static_cast<unsigned char>(c)) != 0;
}

// Short runs, the common case, take a plain loop; the rest of a long one goes to the library's
// span scan, which reads many bytes a step but costs a symbol binding on its first call.
std::size_t digit_run(const char* text) {
    constexpr std::size_t short_run = 64;
    std::size_t length = 0;
    while (length < short_run && is_digit(text[length]))
        ++length;
    if (length < short_run)
        return length;
    return length + std::strspn(text + length, decimal_digits);
}

// The digits after the sign, leading zeros skipped and counted off.
checked_integer magnitude(checked_integer value) {
    if (*value.number == '-')
        ++value.number;
    while (value.digit_count != 0 && *value.number == '0') {
        ++value.number;
        --value.digit_count;
    }
    return value;
}

// The longer magnitude is larger, and magnitudes of one length compare as their bytes do.
int compare_magnitudes(checked_integer a, checked_integer b) {
    if (a.digit_count != b.digit_count)
        return a.digit_count > b.digit_count ? 1 : -1;
    const int order = std::memcmp(a.number, b.number, a.digit_count);
    return (order > 0) - (order < 0);
}

}  // namespace

checked_integer check_integer_operand(const char* word) {
    const char* scan = word;
    while (is_blank(*scan))
        ++scan;
    // A "-" stays in the number text; a "+" does not.
    const char* number = scan;
    if (*scan == '+') {
        number = ++scan;
    } else if (*scan == '-') {
        ++scan;
    }
    const std::size_t digits = digit_run(scan);
    if (digits != 0) {
        scan += digits;
        while (is_blank(*scan))
            ++scan;
        if (*scan == '\0')
            return {number, digits};
    }
    syntax_error("invalid integer %s", quote_operand(word));
}

const char* check_integer(const char* word) {
    return check_integer_operand(word).number;
}

int compare_checked_integers(checked_integer a, checked_integer b) {
    const bool a_negative = *a.number == '-';
    const bool b_negative = *b.number == '-';
    const checked_integer magnitude_a = magnitude(a);
    const checked_integer magnitude_b = magnitude(b);
    if (!a_negative && !b_negative)
        return compare_magnitudes(magnitude_a, magnitude_b);
    // A negative zero is still zero.
    if (!a_negative)
        return magnitude_a.digit_count != 0 || magnitude_b.digit_count != 0 ? 1 : 0;
    if (!b_negative)
        return magnitude_a.digit_count != 0 || magnitude_b.digit_count != 0 ? -1 : 0;
    return compare_magnitudes(magnitude_b, magnitude_a);
}

char* length_as_decimal(std::uint64_t value, char (&buffer)[length_text_size]) {
    char* digit = buffer + length_text_size - 1;
    *digit = '\0';
    do {
        *--digit = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return digit;
}

}  // namespace evaluator
