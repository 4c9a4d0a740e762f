// SPDX-License-Identifier: MIT
// The quoting engine over any operand, in the C, a UTF-8 and a GB18030 locale, with the marks
// of the locale or any marks a catalogue could give. For every buffer size the call returns
// the length that measuring gave, stores exactly the bytes that fit and the NUL only when it
// fits too, and writes nothing past the buffer (each buffer is a heap block of exactly its size).
//
// Input: one selector byte, then the opening mark, the closing mark (each up to a NUL, when
// the selector asks for it) and the operand. Selector bits 0-1 choose the locale; bit 2 and
// bit 3 make the catalogue translate the opening and the closing mark.

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "exact_copy.h"
#include "property_check.h"
#include "quoting/locale_charset.h"
#include "quoting/quoting_engine.h"
#include "scratch_directory.h"

namespace fuzzing {

namespace {

// Every buffer size is tried, so the work grows with the square of the quoted length.
constexpr std::size_t longest_operand = 128;
constexpr std::size_t longest_mark = 16;

// The catalogue's answers for the two marks; null means no translation.
const char* translated_opening = nullptr;
const char* translated_closing = nullptr;

// The next field of the input: up to a NUL, which is consumed.
std::string_view next_field(std::string_view& input) {
    const std::size_t end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return field;
}

void check_every_buffer_size(const char* operand, const std::string& opening,
                             const std::string& closing) {
    const std::size_t length = evaluator::quote_into_buffer(nullptr, 0, operand);
    const auto whole = std::make_unique<char[]>(length + 1);
    require(evaluator::quote_into_buffer(whole.get(), length + 1, operand) == length,
            "the filling call returns the measured length");
    require(whole[length] == '\0', "a buffer with room for the NUL gets it");
    const std::string_view quoted(whole.get(), length);
    require(quoted.size() >= opening.size() + closing.size() && quoted.starts_with(opening) &&
                quoted.ends_with(closing),
            "the quoted text stands between the marks");

    for (std::size_t size = 1; size <= length + 1; ++size) {
        const auto buffer = std::make_unique<char[]>(size);
        std::memset(buffer.get(), '\xAA', size);
        require(evaluator::quote_into_buffer(buffer.get(), size, operand) == length,
                "every buffer size gets the measured length");
        const std::size_t stored = std::min(size, length);
        require(std::memcmp(buffer.get(), whole.get(), stored) == 0,
                "a short buffer holds the beginning of the quoted text");
        if (size > length)
            require(buffer[length] == '\0', "the NUL is stored when it fits");
    }
    // Room to spare: nothing after the NUL is touched.
    constexpr std::size_t spare = 8;
    const auto roomy = std::make_unique<char[]>(length + 1 + spare);
    std::memset(roomy.get(), '\xAA', length + 1 + spare);
    evaluator::quote_into_buffer(roomy.get(), length + 1 + spare, operand);
    require(std::all_of(roomy.get() + length + 1, roomy.get() + length + 1 + spare,
                        [](char c) { return c == '\xAA'; }),
            "nothing after the NUL is written");
}

// Without a translation the engine falls back to the locale's own mark.
std::string mark_in_use(const char* translated, const char* message_id) {
    return translated != nullptr ? translated : evaluator::locale_quote_mark(message_id);
}

}  // namespace

}  // namespace fuzzing

// The message catalogue as the engine sees it: the marks this input chose, else no translation.
extern "C" char* dcgettext(const char*, const char* message_id, int) noexcept {
    const char* translated = nullptr;
    if (std::strcmp(message_id, "`") == 0)
        translated = fuzzing::translated_opening;
    else if (std::strcmp(message_id, "'") == 0)
        translated = fuzzing::translated_closing;
    return const_cast<char*>(translated != nullptr ? translated : message_id);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // An empty directory: no system alias file decides the marks.
    setenv("CHARSETALIASDIR", fuzzing::scratch_directory().c_str(), 1);
    setenv("LOCPATH", FUZZ_LOCALE_PATH, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzing;
    if (size == 0)
        return -1;
    const unsigned selector = data[0];
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string_view opening = (selector & 4) != 0 ? next_field(input) : std::string_view();
    const std::string_view closing = (selector & 8) != 0 ? next_field(input) : std::string_view();
    const std::string_view operand = input.substr(0, input.find('\0'));
    if (opening.size() > longest_mark || closing.size() > longest_mark ||
        operand.size() > longest_operand)
        return -1;

    static const char* const locales[] = {"C", "C.UTF-8", "zh_CN.GB18030", "C.UTF-8"};
    require(std::setlocale(LC_ALL, locales[selector & 3]) != nullptr, "the locale exists");

    // A catalogue never translates to the empty text: an empty field means no translation.
    const auto opening_text = exact_text(opening);
    const auto closing_text = exact_text(closing);
    translated_opening = opening.empty() ? nullptr : opening_text.get();
    translated_closing = closing.empty() ? nullptr : closing_text.get();

    const auto operand_text = exact_text(operand);
    check_every_buffer_size(operand_text.get(), mark_in_use(translated_opening, "`"),
                            mark_in_use(translated_closing, "'"));
    translated_opening = nullptr;
    translated_closing = nullptr;
    return 0;
}
