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

const char* skip_zeros(const char* text) {
    while (*text == '0')
        ++text;
    return text;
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

// Compares two digit runs that have had their leading zeros skipped: the longer is larger,
// and runs of one length compare as their bytes do.
int compare_magnitudes(const char* a, const char* b) {
    const std::size_t length_a = digit_run(a);
    const std::size_t length_b = digit_run(b);
    if (length_a != length_b)
        return length_a > length_b ? 1 : -1;
    const int order = std::memcmp(a, b, length_a);
    return (order > 0) - (order < 0);
}

}  // namespace

const char* check_integer(const char* word) {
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
            return number;
    }
    syntax_error("invalid integer %s", quote_operand(word));
}

int compare_integer_strings(const char* a, const char* b) {
    const bool a_negative = *a == '-';
    const bool b_negative = *b == '-';
    if (!a_negative && !b_negative)
        return compare_magnitudes(skip_zeros(a), skip_zeros(b));
    if (!a_negative) {
        // A negative zero is still zero.
        if (is_digit(*skip_zeros(b + 1)))
            return 1;
        return is_digit(*skip_zeros(a)) ? 1 : 0;
    }
    if (!b_negative) {
        if (is_digit(*skip_zeros(a + 1)))
            return -1;
        return is_digit(*skip_zeros(b)) ? -1 : 0;
    }
    return compare_magnitudes(skip_zeros(b + 1), skip_zeros(a + 1));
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
