// SPDX-License-Identifier: MIT
#include "evaluation_cursor.h"

#include <cstdarg>
#include <cstdlib>

#include "quoting/result_slots.h"
#include "support/diagnostic_output.h"
#include "support/translated_format.h"

namespace evaluator {

// Holds the one cursor that the evaluator's code shares, and reports bad command lines. Both
// failures leave through std::exit with status 2, so handlers registered with atexit still run.
evaluation_cursor cursor;

void syntax_error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_error_list(0, 0, translated_format(format), arguments);
    va_end(arguments);
    std::exit(2);
}

void missing_argument() {
    syntax_error("missing argument after %s", quote_operand(cursor.words[cursor.word_count - 1]));
}

}  // namespace evaluator
