// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/process.h"
#include "quoting/result_slots.h"

namespace {

// Namespace-scope initialisation runs before the tests, hence before the first quotation can load
// an alias file. The apostrophes expected below depend on that.
const bool isolated_from_alias_files = [] {
    return setenv("CHARSETALIASDIR", "/nonexistent/charset-alias", 1) == 0;
}();

// Two quoted operands can share one message only if each pointer stays valid while the other slot
// is written, even when that slot is new and needs a long buffer.
TEST(ResultSlots, SlotZeroKeepsItsTextWhileSlotOneIsUsed) {
    const char* expected = evaluator::quote_operand_n(0, ")");
    // The operand is a temporary that is gone after this statement, so the result must live in the
    // slot's own storage.
    const char* found = evaluator::quote_operand_n(1, std::string(300, 'w').c_str());
    EXPECT_STREQ("')'", expected);
    EXPECT_EQ("'" + std::string(300, 'w') + "'", found);
    // The pointer is taken again because a call may replace the buffer of the slot it writes to.
    found = evaluator::quote_operand_n(1, "]");
    EXPECT_STREQ("')'", expected);
    char message[64];
    std::snprintf(message, sizeof message, "%s expected, found %s", expected, found);
    EXPECT_STREQ("')' expected, found ']'", message);
}

TEST(ResultSlots, ErrnoSurvivesEveryCall) {
    struct call {
        int slot;
        std::string text;
    };
    // Fresh slots, growing buffers and reused ones take different paths.
    const call calls[] = {{0, "x"},     {0, std::string(1000, 'y')},    {2, "z"},
                          {7, "a\xff"}, {2, std::string(5000, '\x01')}, {0, "short"}};
    // The order of the calls matters, since slots keep their buffers between them. The 5000
    // control bytes each become four characters, so with the marks slot 2 has to grow to hold
    // 20002 bytes and a NUL.
    for (const call& c : calls) {
        errno = ENOTDIR;
        const char* result = evaluator::quote_operand_n(c.slot, c.text.c_str());
        // Checked before anything else, as other library calls could change errno.
        EXPECT_EQ(ENOTDIR, errno) << "slot " << c.slot;
        EXPECT_NE(nullptr, result);
    }
    errno = EACCES;
    evaluator::quote_operand("plain");
    EXPECT_EQ(EACCES, errno);
}

TEST(ResultSlotsDeathTest, ImpossibleSlotNumbersEndTheProcess) {
    // Each statement runs in a child process, so the test itself survives. A negative slot aborts,
    // while a slot number too large to count takes the ordinary out-of-memory exit with status 1.
    EXPECT_EXIT(evaluator::quote_operand_n(-1, "x"), testing::KilledBySignal(SIGABRT), "");
    // A slot count that the 32-bit counter cannot hold, whatever memory there is.
    EXPECT_EXIT(evaluator::quote_operand_n(INT_MAX, "x"), testing::ExitedWithCode(1),
                ": memory exhausted\n");
}

// The slot driver is built only where the allocator can be interposed.
#if !BRINDLE_SANITIZED
std::vector<std::string> slot_driver_lines(const std::vector<std::string>& arguments) {
    testing_support::run_request request;
    request.program = SLOT_DRIVER;
    request.arguments = arguments;
    request.environment =
        testing_support::minimal_environment({"CHARSETALIASDIR=/nonexistent/charset-alias"});
    const auto result = testing_support::run(request);
    EXPECT_EQ(0, result.exit_status);
    EXPECT_EQ("", result.err);
    std::vector<std::string> lines;
    // Relies on the driver ending each report with a newline; the newline itself is not part of
    // the line returned.
    for (std::size_t at = 0; at < result.out.size();) {
        const std::size_t end = result.out.find('\n', at);
        lines.push_back(result.out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}
#endif

// All ten calls happen in one driver process, so each expected line depends on the buffers the
// earlier calls left behind.
TEST(ResultSlots, BuffersGrowToTheExactSizeAndAreReused) {
#if BRINDLE_SANITIZED
    GTEST_SKIP() << "the slot driver interposes the allocator, which the sanitizers own";
#else
    // Quoted forms two bytes longer than the operands: 253 -> 255, 254 -> 256, 255 -> 257.
    const std::string fits(253, 'a');
    const std::string one_more(254, 'b');
    const std::string two_more(255, 'c');
    // The slot array has one entry, a size and a pointer, for each slot up to the highest one
    // used: slot 1 needs two entries and slot 3 needs four. With 8-byte sizes and pointers that is
    // 32 and 64 bytes.
    auto array_of = [&](int count) {
        return std::to_string(count * (sizeof(std::size_t) + sizeof(char*)));
    };
    // A text buffer is requested at the quoted length plus one for the NUL, so 256 asks for 257.
    // The first slot array comes from malloc and only the next from realloc, because the initial
    // one is not heap memory. The last line shows slot 0 still using its buffer after the array
    // has moved.
    const std::vector<std::string> expected = {
        "0 5 kept [ ]",                    // the static buffer
        "0 255 kept [ ]",                  // still fits it with its NUL
        "0 256 kept [ malloc 257 ]",       // replaces it, which is never freed
        "0 5 kept [ ]",                    // reuse
        "0 256 kept [ ]",                  // reuse at the full size
        "0 257 kept [ free malloc 258 ]",  // grows again
        "1 4 kept [ malloc " + array_of(2) + " malloc 5 ]",
        "1 4 kept [ ]",
        "3 3 kept [ realloc " + array_of(4) + " malloc 4 ]",
        "0 3 kept [ ]",
    };
    EXPECT_EQ(expected,
              slot_driver_lines({"0=abc", "0=" + fits, "0=" + one_more, "0=xyz", "0=" + one_more,
                                 "0=" + two_more, "1=xy", "1=zw", "3=q", "0=r"}));
#endif
}

}  // namespace
