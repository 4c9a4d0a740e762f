// SPDX-License-Identifier: MIT
#pragma once
// The evaluation cursor over the argument vector, and the evaluator's only two ways to fail.

#include <string_view>

namespace evaluator {

// The argument vector read in place: words[0] is the program name, words[word_count] null.
struct evaluation_cursor {
    char** words;
    int word_count;
    int position;  // index of the next word to read
};

extern evaluation_cursor cursor;

// The word at `index`, which must be below word_count.
inline std::string_view word_at(int index) {
    return cursor.words[index];
}

// Words left from `position` to the end of the command line.
inline int words_left() {
    return cursor.word_count - cursor.position;
}

// Translates the format, writes one diagnostic line and exits with status 2.
[[noreturn]] void syntax_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "missing argument after" the last word of the command line, whatever word reading stopped at.
[[noreturn]] void missing_argument();

}  // namespace evaluator
