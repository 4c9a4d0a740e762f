// SPDX-License-Identifier: MIT
#include "support/translated_format.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <string_view>

namespace evaluator {

namespace {

// More arguments than any message of the program passes; a format reading more is refused.
constexpr int most_arguments = 9;

enum length_modifier : unsigned char { no_modifier, hh, h, l, ll, big_l, j, z, t };
enum conversion_class : unsigned char {
    signed_integer = 1,
    unsigned_integer,
    floating,
    character,
    text,
    pointer
};

// What one argument is read as: its conversion class and length modifier; 0 for none.
using argument_kind = unsigned char;

argument_kind kind_of(conversion_class conversion, length_modifier modifier) {
    return static_cast<argument_kind>(conversion * 16 + modifier);
}

struct argument_list {
    argument_kind kinds[most_arguments] = {};
    int count = 0;
    bool valid = true;
};

struct format_reader {
    std::string_view format;
    std::size_t at = 0;
    argument_list arguments;
    int next_unnumbered = 0;
    bool any_numbered = false;
    bool any_unnumbered = false;

    char peek() const { return at < format.size() ? format[at] : '\0'; }

    // Digits at the reading position, their value kept below an overflow.
    bool read_number(int& value) {
        const std::size_t start = at;
        value = 0;
        while (peek() >= '0' && peek() <= '9') {
            value = std::min(value * 10 + (peek() - '0'), 1000);
            ++at;
        }
        return at != start;
    }

    // "N$" at the reading position, N from 1; 0 when there is none.
    int read_argument_number() {
        const std::size_t start = at;
        int number = 0;
        if (read_number(number) && peek() == '$' && number > 0) {
            ++at;
            return number;
        }
        at = start;
        return 0;
    }

    // Records that argument `number` (0: the next one in order) is read as `kind`.
    void take(int number, argument_kind kind) {
        (number == 0 ? any_unnumbered : any_numbered) = true;
        const int index = number == 0 ? next_unnumbered++ : number - 1;
        if (index >= most_arguments || (any_numbered && any_unnumbered)) {
            arguments.valid = false;
            return;
        }
        argument_kind& recorded = arguments.kinds[index];
        if (recorded != 0 && recorded != kind)
            arguments.valid = false;
        recorded = kind;
        arguments.count = std::max(arguments.count, index + 1);
    }

    // A width or precision: digits, or '*' that reads an int argument.
    void read_field() {
        if (peek() != '*') {
            int ignored = 0;
            read_number(ignored);
            return;
        }
        ++at;
        take(read_argument_number(), kind_of(signed_integer, no_modifier));
    }

    length_modifier read_modifier() {
        const char letter = peek();
        if (letter == 'h' || letter == 'l') {
            ++at;
            if (peek() == letter) {
                ++at;
                return letter == 'h' ? hh : ll;
            }
            return letter == 'h' ? h : l;
        }
        const std::string_view letters = "qLjzZt";
        const std::size_t which = letters.find(letter);
        if (letter == '\0' || which == std::string_view::npos)
            return no_modifier;
        ++at;
        constexpr length_modifier modifiers[] = {ll, big_l, j, z, z, t};
        return modifiers[which];
    }

    // One directive, the reading position just past its '%'.
    void read_directive() {
        if (peek() == '%') {
            ++at;
            return;
        }
        const int number = read_argument_number();
        while (peek() != '\0' && std::string_view("-+ #0'I").find(peek()) != std::string_view::npos)
            ++at;
        read_field();
        if (peek() == '.') {
            ++at;
            read_field();
        }
        length_modifier modifier = read_modifier();
        conversion_class conversion = text;
        switch (peek()) {
            case 'd':
            case 'i':
                conversion = signed_integer;
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                conversion = unsigned_integer;
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                conversion = floating;
                break;
            case 'C':
                modifier = l;
                [[fallthrough]];
            case 'c':
                conversion = character;
                break;
            case 'S':
                modifier = l;
                [[fallthrough]];
            case 's':
                conversion = text;
                break;
            case 'p':
                conversion = pointer;
                break;
            default:
                // %n writes through its argument, %m reads none the message has, the rest is
                // no directive at all.
                arguments.valid = false;
                return;
        }
        ++at;
        take(number, kind_of(conversion, modifier));
    }
};

argument_list arguments_of(std::string_view format) {
    format_reader reader;
    reader.format = format;
    for (reader.at = format.find('%');
         reader.at != std::string_view::npos && reader.arguments.valid;
         reader.at = format.find('%', reader.at)) {
        ++reader.at;
        reader.read_directive();
    }
    // Numbered arguments must leave no gap: the formatter cannot step over one of unknown type.
    const argument_kind* const begin = reader.arguments.kinds;
    const argument_kind* const end = begin + reader.arguments.count;
    if (std::find(begin, end, argument_kind{0}) != end)
        reader.arguments.valid = false;
    return reader.arguments;
}

}  // namespace

bool same_directives(const char* message, const char* translation) {
    const argument_list expected = arguments_of(message);
    const argument_list found = arguments_of(translation);
    return expected.valid && found.valid && expected.count == found.count &&
           std::equal(expected.kinds, expected.kinds + expected.count, found.kinds);
}

const char* translated_format(const char* message) {
    const char* translated = dcgettext(nullptr, message, LC_MESSAGES);
    // The message itself comes back when the catalogue has no translation: nothing to check.
    if (translated == message || same_directives(message, translated))
        return translated;
    return message;
}

}  // namespace evaluator
