// SPDX-License-Identifier: MIT
// The check of a catalogue's translation of a format message, over any translation. Every
// message agrees with itself, and a translation the check accepts formats with exactly the
// arguments its message passes without reading or writing past them (each argument and the
// translation are heap blocks of exactly their size).
//
// Input: one byte choosing the message, then the translation up to a NUL.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "exact_copy.h"
#include "property_check.h"
#include "support/translated_format.h"

namespace fuzzing {

namespace {

// The program's format messages by the number of text arguments they pass.
struct message {
    const char* format;
    int arguments;
};
constexpr message messages[] = {
    {"missing ']'", 0},        {"-nt does not accept -l", 0},
    {"extra argument %s", 1},  {"%s: binary operator expected", 1},
    {"invalid integer %s", 1}, {"%s expected, found %s", 2},
};

constexpr std::size_t longest_translation = 96;

int format_with(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char* text = nullptr;
    const int length = vasprintf(&text, format, arguments);
    va_end(arguments);
    std::free(text);
    return length;
}

// A width or precision of five digits and more asks the formatter for more memory than a run
// has; the check is made on such translations all the same.
bool fits_in_memory(std::string_view translation) {
    std::size_t digits = 0;
    for (const char c : translation) {
        digits = c >= '0' && c <= '9' ? digits + 1 : 0;
        if (digits > 4)
            return false;
    }
    return true;
}

}  // namespace

}  // namespace fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzing;
    if (size == 0)
        return -1;
    const message& chosen = messages[data[0] % std::size(messages)];
    std::string_view translation(reinterpret_cast<const char*>(data) + 1, size - 1);
    translation = translation.substr(0, translation.find('\0'));
    if (translation.size() > longest_translation)
        return -1;

    const auto own = exact_text(chosen.format);
    require(evaluator::same_directives(chosen.format, own.get()), "a message agrees with itself");

    const auto translated = exact_text(translation);
    if (!evaluator::same_directives(chosen.format, translated.get()) ||
        !fits_in_memory(translation))
        return 0;
    const auto first = exact_text("first");
    const auto second = exact_text("second");
    int length = 0;
    if (chosen.arguments == 0)
        length = format_with(translated.get());
    else if (chosen.arguments == 1)
        length = format_with(translated.get(), first.get());
    else
        length = format_with(translated.get(), first.get(), second.get());
    require(length >= 0, "an accepted translation formats");
    return 0;
}
