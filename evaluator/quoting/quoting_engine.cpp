// SPDX-License-Identifier: MIT
#include "quoting/quoting_engine.h"

#include <libintl.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "quoting/locale_charset.h"
#include "support/message_marker.h"

namespace evaluator {

namespace {

// Message IDs of the two marks; a lookup that hands back the same pointer found no translation.
// TRANSLATORS: the opening quotation mark around an operand in a diagnostic, such as „ or «.
const char opening_mark_id[] = N_("`");
// TRANSLATORS: the closing quotation mark around an operand in a diagnostic, such as “ or ».
const char closing_mark_id[] = N_("'");

const char* quotation_mark(const char* message_id) {
    const char* translated = dcgettext(nullptr, message_id, LC_MESSAGES);
    return translated == message_id ? locale_quote_mark(message_id) : translated;
}

// Counts every output byte but stores only those that fit.
struct output {
    char* buffer;
    std::size_t buffer_size;
    std::size_t length = 0;

    void emit(char c) {
        if (length < buffer_size)
            buffer[length] = c;
        ++length;
    }
    void emit_text(const char* text) {
        for (; *text != '\0'; ++text)
            emit(*text);
    }
    // A backslash first when the byte starts the closing mark, so the operand cannot end early.
    void emit_ordinary(unsigned char c, bool starts_closing_mark) {
        if (starts_closing_mark)
            emit('\\');
        emit(static_cast<char>(c));
    }
    void emit_escape(char letter) {
        emit('\\');
        emit(letter);
    }
    void emit_octal(unsigned char b) {
        emit('\\');
        emit(static_cast<char>('0' + (b >> 6)));
        emit(static_cast<char>('0' + ((b >> 3) & 7)));
        emit(static_cast<char>('0' + (b & 7)));
    }
};

// Backslash-letter escapes of the control characters that have one, else 0.
char control_letter(unsigned char c) {
    switch (c) {
        case '\a':
            return 'a';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\v':
            return 'v';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        default:
            return 0;
    }
}

// How many bytes from `start` form the character there, and whether it is printable.
struct character_extent {
    std::size_t bytes;
    bool printable;
};

character_extent decode_character(const char* text, std::size_t start, std::size_t text_length) {
    character_extent extent{0, true};
    std::mbstate_t state{};
    for (;;) {
        const std::size_t at = start + extent.bytes;
        const std::size_t left = text_length - at;
        wchar_t wide = 0;
        const std::size_t result =
            left == 0 ? static_cast<std::size_t>(-2) : std::mbrtowc(&wide, text + at, left, &state);
        if (result == 0)
            break;
        if (result == static_cast<std::size_t>(-1)) {
            extent.printable = false;
            break;
        }
        if (result == static_cast<std::size_t>(-2)) {
            // A truncated character swallows the rest of the operand.
            extent.printable = false;
            extent.bytes = text_length - start;
            break;
        }
        if (std::iswprint(static_cast<wint_t>(wide)) == 0)
            extent.printable = false;
        extent.bytes += result;
        if (std::mbsinit(&state) != 0)
            break;
    }
    return extent;
}

}  // namespace

std::size_t quote_into_buffer(char* buffer, std::size_t buffer_size, const char* text) {
    const char* opening = quotation_mark(opening_mark_id);
    const char* closing = quotation_mark(closing_mark_id);
    const std::size_t closing_length = std::strlen(closing);

    output out{buffer, buffer_size};
    out.emit_text(opening);
    const bool unibyte = MB_CUR_MAX == 1;

    // Measured only when a long closing mark or multibyte decoding needs the end.
    constexpr std::size_t unmeasured = static_cast<std::size_t>(-1);
    std::size_t text_length = unmeasured;
    auto measure = [&] {
        if (text_length == unmeasured)
            text_length = std::strlen(text);
    };

    for (std::size_t i = 0; text_length == unmeasured ? text[i] != '\0' : i < text_length; ++i) {
        bool is_closing_mark = false;
        if (closing_length > 1) {
            measure();
            is_closing_mark = closing_length <= text_length - i &&
                              std::memcmp(text + i, closing, closing_length) == 0;
        } else {
            is_closing_mark = text[i] == closing[0];
        }

        const auto c = static_cast<unsigned char>(text[i]);
        if (const char letter = control_letter(c); letter != 0) {
            out.emit_escape(letter);
            continue;
        }
        if (c == '\\') {
            out.emit_escape('\\');
            continue;
        }
        if (c >= 0x20 && c <= 0x7E && c != '@') {
            out.emit_ordinary(c, is_closing_mark);
            continue;
        }

        character_extent extent{1, std::isprint(c) != 0};
        if (!unibyte) {
            measure();
            extent = decode_character(text, i, text_length);
        }
        if (extent.bytes > 1 || !extent.printable) {
            const std::size_t count = extent.bytes == 0 ? 1 : extent.bytes;
            for (std::size_t j = 0; j < count; ++j) {
                const auto b = static_cast<unsigned char>(text[i + j]);
                if (!extent.printable) {
                    out.emit_octal(b);
                } else {
                    out.emit_ordinary(b, j == 0 && is_closing_mark);
                }
            }
            i += count - 1;
            continue;
        }
        out.emit_ordinary(c, is_closing_mark);
    }

    out.emit_text(closing);
    if (out.length < buffer_size)
        buffer[out.length] = '\0';
    return out.length;
}

}  // namespace evaluator
