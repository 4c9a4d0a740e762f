#pragma once
// One diagnostic line on standard error: program name, ": ", message, newline.

#include <cstdarg>
#include <cstddef>

namespace evaluator {

// Formats the message and hands it to error(); exits inside error() when status is not 0.
void report_error(int status, int errnum, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void report_error_list(int status, int errnum, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

// A newly allocated message text, or null with errno set when it cannot be formatted.
char* format_message(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// The concatenation of the next `count` text arguments, or null with EOVERFLOW.
char* join_string_arguments(std::size_t count, va_list arguments);

}  // namespace evaluator
