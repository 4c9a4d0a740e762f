// SPDX-License-Identifier: MIT
#pragma once
// Message formatting behind report_error, exposed for its tests only.

#include <cstdarg>

namespace evaluator {

// A newly allocated message text, or null with errno set when it cannot be formatted.
char* format_message(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

}  // namespace evaluator
