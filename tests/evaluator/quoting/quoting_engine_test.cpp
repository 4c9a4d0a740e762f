// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/locales.h"
#include "common/sandbox.h"
#include "quoting/quoting_engine.h"
#include "quoting_run.h"

namespace {

using quoting_tests::in_locale;
using quoting_tests::left_quote;
using quoting_tests::quote_all;
using quoting_tests::quoting_setup;
using quoting_tests::right_quote;

// No alias file of the machine may change the marks of the in-process cases.
const bool isolated_from_alias_files = [] {
    // Set during static initialisation, before any test can make the process read an alias file.
    // The driver runs do not depend on it, since each gets its own CHARSETALIASDIR from its setup.
    return setenv("CHARSETALIASDIR", "/nonexistent/charset-alias", 1) == 0;
}();

// One operand with its expected text in two locales, without the marks. The texts differ where the
// closing mark or the set of printable characters differs: the apostrophe in "it's" is escaped
// only where an apostrophe closes the quotation.
struct quoting_case {
    std::string operand;
    std::string in_c;     // between apostrophes
    std::string in_utf8;  // between the curved marks
};

// The bytes E2 80 99 are the closing mark in UTF-8, so there they stay whole behind one backslash,
// while the C locale writes them as \342\200\231. Cut short to E2 80 they form no character, and
// both locales escape them byte by byte. Some literals are split because a hex escape would
// otherwise swallow the letter b after it.
const std::vector<quoting_case>& quoting_table() {
    static const std::vector<quoting_case> table = {
        {"abc", "abc", "abc"},
        {"a b", "a b", "a b"},
        {"", "", ""},
        {"a\nb", "a\\nb", "a\\nb"},
        {"a\tb", "a\\tb", "a\\tb"},
        {"\a\b\v\f\r", "\\a\\b\\v\\f\\r", "\\a\\b\\v\\f\\r"},
        {"a\x01z", "a\\001z", "a\\001z"},
        {"a\x1f\x7f"
         "b",
         "a\\037\\177b", "a\\037\\177b"},
        {"it's", "it\\'s", "it's"},
        {"a\\b", "a\\\\b", "a\\\\b"},
        {"\xff", "\\377", "\\377"},
        {"caf\xc3\xa9", "caf\\303\\251", "caf\xc3\xa9"},
        {"a\xe2\x80\x99"
         "b",
         "a\\342\\200\\231b",
         "a\\\xe2\x80\x99"
         "b"},
        {"x\xe2\x80", "x\\342\\200", "x\\342\\200"},
        {"a\"b$c?d`e", "a\"b$c?d`e", "a\"b$c?d`e"},
        {"user@host", "user@host", "user@host"},
        // NEL is a character of its own in UTF-8, but not a printable one.
        {"\xc2\x85", "\\302\\205", "\\302\\205"},
        // Decoding goes on after an escaped byte and after a whole character.
        {"\xa9\xc3\xa9!", "\\251\\303\\251!", "\\251\xc3\xa9!"},
        {"%s%n", "%s%n", "%s%n"},
    };
    return table;
}

std::string between(const std::string& open, const std::string& text, const std::string& close) {
    std::string result = open;
    result += text;
    result += close;
    return result;
}

// Keeps the order of the table, so that result i can be compared with row i.
std::vector<std::string> operands_of_table() {
    std::vector<std::string> operands;
    for (const quoting_case& c : quoting_table())
        operands.push_back(c.operand);
    return operands;
}

TEST(QuotingEngine, CLocaleUsesApostrophesAndEscapesEveryNonAsciiByte) {
    const auto texts = quote_all({}, operands_of_table());
    // Fatal, because the loop below uses the index of a result to reach into the table.
    ASSERT_EQ(quoting_table().size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(between("'", quoting_table()[i].in_c, "'"), texts[i]) << "case " << i;
    }
}

// The same operands go through the same driver; only the locale in its environment changes, and
// with it both the marks and the bytes that count as printable.
TEST(QuotingEngine, Utf8LocaleUsesCurvedMarksAndKeepsPrintableCharacters) {
    testing_support::build_locale("en_US.UTF-8", "en_US", "UTF-8");
    const auto texts = quote_all(in_locale("en_US.UTF-8"), operands_of_table());
    ASSERT_EQ(quoting_table().size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(between(left_quote, quoting_table()[i].in_utf8, right_quote), texts[i])
            << "case " << i;
    }
}

TEST(QuotingEngine, UnibyteLocaleKeepsTheBytesItCallsPrintable) {
    // ISO-8859-1 has no special marks, so the apostrophe is the closing mark here and is escaped
    // inside the text.
    testing_support::build_locale("de_DE.ISO-8859-1", "de_DE", "ISO-8859-1");
    // Latin-1 letters are printable there; its C1 controls and DEL are not.
    const auto texts =
        quote_all(in_locale("de_DE.ISO-8859-1"), {"caf\xe9", "\xff", "a\x85\177b", "it's", "a@b"});
    // Only the two control bytes turn into octal, 0x85 into \205 and DEL into \177, while 0xE9 and
    // 0xFF pass through unchanged.
    const std::vector<std::string> expected = {"'caf\xe9'", "'\xff'", "'a\\205\\177b'", "'it\\'s'",
                                               "'a@b'"};
    EXPECT_EQ(expected, texts);
}

TEST(QuotingEngine, Gb18030LocaleUsesItsOwnTwoByteMarks) {
    testing_support::build_locale("zh_CN.GB18030", "zh_CN", "GB18030");
    const std::string open = "\xA1\xAE";
    const std::string close = "\xA1\xAF";
    // One complete two-byte character, to be kept as it is. The last operand ends in 0x81 instead,
    // a lead byte with nothing after it, which is escaped as \201.
    const std::string chinese = "\xD6\xD0";
    const auto texts =
        quote_all(in_locale("zh_CN.GB18030"), {"abc", "it's", chinese, "a" + close + "b", "x\x81"});
    // A closing mark inside the text gets a single backslash before its first byte; its two bytes
    // are not escaped separately.
    const std::vector<std::string> expected = {
        between(open, "abc", close),    between(open, "it's", close),
        between(open, chinese, close),  between(open, "a\\" + close + "b", close),
        between(open, "x\\201", close),
    };
    EXPECT_EQ(expected, texts);
}

TEST(QuotingEngine, CatalogueTranslationsOfTheMarksWin) {
    testing_support::build_locale("en_US.UTF-8", "en_US", "UTF-8");
    testing_support::temp_dir catalogues;
    // The two msgids are the keys under which the marks are looked up. The file is named after the
    // domain the driver binds, and lies under en_US because gettext also tries the locale name
    // without its character set.
    testing_support::compile_catalogue(
        "msgid \"`\"\nmsgstr \"\xC2\xAB\"\n\nmsgid \"'\"\nmsgstr \"\xC2\xBB\"\n",
        catalogues / "both/en_US/LC_MESSAGES/brindle.mo");
    testing_support::compile_catalogue("msgid \"`\"\nmsgstr \"\xC2\xAB\"\n",
                                       catalogues / "opening/en_US/LC_MESSAGES/brindle.mo");

    // The first text contains the closing mark and gets a backslash before it; the second contains
    // the opening mark, which needs none.
    const std::vector<std::string> both_expected = {
        "\xC2\xAB"
        "a\\\xC2\xBB"
        "b\xC2\xBB",
        "\xC2\xAB"
        "a\xC2\xAB"
        "b\xC2\xBB"};
    quoting_setup both = in_locale("en_US.UTF-8");
    // Any value other than "-" makes the driver bind the message domain to this directory.
    both.catalogue = catalogues / "both";
    quoting_setup opening = in_locale("en_US.UTF-8");
    opening.catalogue = catalogues / "opening";
    EXPECT_EQ(both_expected, quote_all(both, {"a\xC2\xBB"
                                              "b",
                                              "a\xC2\xAB"
                                              "b"}));
    // Each mark is looked up on its own: the untranslated one comes from the locale.
    EXPECT_EQ(std::vector<std::string>{"\xC2\xAB"
                                       "abc" +
                                       right_quote},
              quote_all(opening, {"abc"}));
}

// Every prefix of the buffer holds the same bytes, the NUL only when there is room for it.
void expect_buffer_contract(const char* operand) {
    // With size 0 nothing is stored, so a null buffer is allowed and the call only measures. The
    // length returned does not count the NUL.
    const std::size_t full = evaluator::quote_into_buffer(nullptr, 0, operand);
    // One byte more than the text, for the NUL; the '#' filling makes a NUL that was never stored
    // visible in the check below.
    std::string complete(full + 1, '#');
    ASSERT_EQ(full, evaluator::quote_into_buffer(complete.data(), complete.size(), operand));
    ASSERT_EQ('\0', complete[full]);
    complete.resize(full);
    // The last two sizes are the edge: at full the whole text fits without a NUL, at full + 1 the
    // NUL fits too.
    for (std::size_t size = 0; size <= full + 1; ++size) {
        SCOPED_TRACE(size);
        // Three bytes longer than the largest size passed, so that a write past the given size
        // changes a '#' and not foreign memory.
        std::string buffer(full + 4, '#');
        EXPECT_EQ(full, evaluator::quote_into_buffer(buffer.data(), size, operand));
        const std::size_t stored = std::min(size, full);
        EXPECT_EQ(complete.substr(0, stored), buffer.substr(0, stored));
        // With a full length of 3, size 2 leaves everything from index 2 alone and size 3
        // everything from index 3; size 4 puts the NUL at index 3 and leaves index 4 onwards.
        const std::size_t untouched_from = size > full ? full + 1 : size;
        if (size > full) {
            EXPECT_EQ('\0', buffer[full]);
        }
        EXPECT_EQ(std::string(buffer.size() - untouched_from, '#'), buffer.substr(untouched_from));
    }
}

// These calls run in the test process itself, which starts in the C locale; the second half has to
// switch the locale of the whole process.
TEST(QuotingEngine, BufferContractHoldsForEverySize) {
    for (const char* operand : {"", "it's", "a\tb\xff",
                                "caf\xc3\xa9 a\xe2\x80\x99"
                                "b"}) {
        SCOPED_TRACE(operand);
        expect_buffer_contract(operand);
    }
    testing_support::build_locale("en_US.UTF-8", "en_US", "UTF-8");
    // setlocale reads LOCPATH when it looks for the locale, so the variable has to be set first.
    ASSERT_EQ(0, setenv("LOCPATH", testing_support::locale_path().c_str(), 1));
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "en_US.UTF-8"));
    // The marks take three bytes each here, so many sizes cut through a mark or a character. The
    // contract counts bytes: size 1 stores just the first byte of the opening mark.
    for (const char* operand : {"",
                                "caf\xc3\xa9 a\xe2\x80\x99"
                                "b",
                                "x\xe2\x80"}) {
        SCOPED_TRACE(operand);
        expect_buffer_contract(operand);
    }
    // Restores the locale for later tests. A fatal failure inside expect_buffer_contract returns
    // only from that function, so this line is still reached.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
