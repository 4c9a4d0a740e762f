// SPDX-License-Identifier: MIT
#pragma once
// One diagnostic line on standard error: program name, ": ", message, newline.

#include <cstdarg>

namespace evaluator {

// Formats the message and hands it to error(); exits inside error() when status is not 0.
void report_error(int status, int errnum, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void report_error_list(int status, int errnum, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

}  // namespace evaluator
