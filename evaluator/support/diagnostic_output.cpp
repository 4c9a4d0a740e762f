// SPDX-License-Identifier: MIT
#include "support/diagnostic_output.h"

#include <error.h>
#include <libintl.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "support/allocation.h"
#include "support/diagnostic_output_internal.h"

namespace evaluator {

namespace {

// Number of "%s" directives when the format is made of nothing else, 0 otherwise.
std::size_t count_plain_string_directives(std::string_view format) {
    std::size_t count = 0;
    while (format.size() >= 2 && format[0] == '%' && format[1] == 's') {
        ++count;
        format.remove_prefix(2);
    }
    // Anything left over means the format mixes in other text: "%s%s" gives 2, but "%s: %s" stops
    // at the colon and gives 0. An empty format gives 0 as well, so the caller has to handle it
    // first.
    return format.empty() ? count : 0;
}

bool is_text_conversion(char letter) {
    return letter == 'c' || letter == 's' || letter == 'C' || letter == 'S';
}

// The error number for a refusal the formatter gave none for: EILSEQ when a text
// conversion could be the culprit, EINVAL otherwise.
int refused_conversion_error(std::string_view format) {
    for (std::size_t at = format.find('%'); at != std::string_view::npos;
         at = format.find('%', at + 1)) {
        // Skips flags, width, precision and length modifiers to reach the conversion letter: for
        // "%-5ld" that is the 'd'.
        const std::size_t letter = format.find_first_not_of("0123456789$#-+ '.*hlLqjztI", at + 1);
        if (letter == std::string_view::npos)
            break;
        if (is_text_conversion(format[letter]))
            return EILSEQ;
        // The search resumes after the letter, so the second '%' of "%%" is not taken for the
        // start of another directive.
        at = letter;
    }
    return EINVAL;
}

// The concatenation of the next `count` text arguments, or null with EOVERFLOW.
char* join_string_arguments(std::size_t count, va_list arguments) {
    if (count == 0) {
        char* empty = static_cast<char*>(allocate_or_fail(1));
        empty[0] = '\0';
        return empty;
    }
    va_list measuring;
    // The arguments are walked twice, first to measure and then to copy; a va_list cannot be
    // rewound, so measuring uses up a copy.
    va_copy(measuring, arguments);
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = std::strlen(va_arg(measuring, const char*));
        // The sum sticks at SIZE_MAX instead of wrapping round to a small total that would pass
        // the INT_MAX check and make the block too short.
        total = length > SIZE_MAX - total ? SIZE_MAX : total + length;
    }
    va_end(measuring);
    if (total > INT_MAX) {
        errno = EOVERFLOW;
        return nullptr;
    }
    char* joined = static_cast<char*>(allocate_or_fail(total + 1));
    char* end = joined;
    for (std::size_t i = 0; i < count; ++i) {
        const char* text = va_arg(arguments, const char*);
        const std::size_t length = std::strlen(text);
        std::memcpy(end, text, length);
        end += length;
    }
    *end = '\0';
    return joined;
}

}  // namespace

char* format_message(const char* format, va_list arguments) {
    if (format[0] == '\0')
        return join_string_arguments(0, arguments);
    const std::size_t plain = count_plain_string_directives(format);
    if (plain != 0)
        return join_string_arguments(plain, arguments);

    char* text = nullptr;
    // Cleared so that a zero after a failure shows that the formatter set no error number.
    errno = 0;
    if (vasprintf(&text, format, arguments) >= 0)
        return text;
    if (errno == ENOMEM)
        allocation_failed();
    if (errno == 0)
        errno = refused_conversion_error(format);
    return nullptr;
}

void report_error_list(int status, int errnum, const char* format, va_list arguments) {
    char* message = format_message(format, arguments);
    if (message == nullptr) {
        // Saved before the catalogue lookup. Status 0 makes error() return, so this path ends in
        // abort() whatever status the caller asked for.
        const int format_errno = errno;
        error(0, format_errno, "%s",
              dcgettext(nullptr, "unable to display error message", LC_MESSAGES));
        std::abort();
    }
    // The finished text may hold percent signs from an operand: never a format itself.
    error(status, errnum, "%s", message);
    // Reached only for status 0; otherwise error() has already exited.
    std::free(message);
}

void report_error(int status, int errnum, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_error_list(status, errnum, format, arguments);
    va_end(arguments);
}

}  // namespace evaluator
