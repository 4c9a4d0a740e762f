// SPDX-License-Identifier: MIT
// Integer operands validated and compared in process as the binary operators do it, at lengths
// no command line can carry.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "integer_operands.h"

namespace {

using evaluator::check_integer;
using evaluator::check_integer_operand;
using evaluator::compare_checked_integers;

// Checks integer operands in process: each text goes through check_integer_operand, and
// compare_checked_integers then orders the resulting pair. The ordering tests feed tables of left
// word, right word and expected sign to expect_orderings, which compares in both directions, so a
// row also tests its mirror image. sign reduces the result to -1, 0 or 1, so the tables fix the
// direction and not the magnitude. The last tests look at the decimal text of lengths and at where
// the number begins within its word.
int sign(int value) {
    return (value > 0) - (value < 0);
}

struct ordering_case {
    std::string left;
    std::string right;
    int expected;  // sign of the comparison
};

void expect_orderings(const std::vector<ordering_case>& cases) {
    for (const ordering_case& each : cases) {
        // Only the first 40 characters go into the trace, since some operands run to hundreds of
        // thousands of digits.
        SCOPED_TRACE(each.left.substr(0, 40) + " <=> " + each.right.substr(0, 40));
        // A checked value points into the word it was made from, as the suffix test below shows,
        // so the strings of the case must outlive the comparison.
        const evaluator::checked_integer left = check_integer_operand(each.left.c_str());
        const evaluator::checked_integer right = check_integer_operand(each.right.c_str());
        EXPECT_EQ(sign(compare_checked_integers(left, right)), each.expected);
        EXPECT_EQ(sign(compare_checked_integers(right, left)), -each.expected);
    }
}

TEST(IntegerText, SmallNumbersAndSigns) {
    expect_orderings({
        {"0", "0", 0},      {"-0", "0", 0},     {"+0", "000", 0},    {"-000", "-0", 0},
        {"7", "007", 0},    {"1", "2", -1},     {"10", "9", 1},      {"-10", "-9", -1},
        {"-5", "-4", -1},   {"-1", "0", -1},    {"-1", "-0", -1},    {"0", "-1", 1},
        {"19", "91", -1},   {"-19", "-91", 1},  {" 12 ", "12", 0},   {"12\t", "+12", 0},
        {"-007", "-6", -1}, {"123", "124", -1}, {"-123", "-124", 1},
    });
}

TEST(IntegerText, HundredsOfThousandsOfDigits) {
    const std::string nines(500000, '9');
    std::string nines_less_one = nines;
    // The difference sits in the last digit, behind 499999 equal ones.
    nines_less_one.back() = '8';
    std::string first_differs = nines;
    first_differs.front() = '8';
    // One digit longer than nines, so it is the larger number although its first digit is smaller.
    const std::string one_and_zeros = "1" + std::string(500000, '0');
    expect_orderings({
        {nines, nines, 0},
        {nines, nines_less_one, 1},
        {nines, first_differs, 1},
        {one_and_zeros, nines, 1},
        {std::string(300000, '0') + nines, nines, 0},
        {"-" + nines, "-" + nines_less_one, -1},
        {"-" + one_and_zeros, "-" + nines, -1},
        {"-" + nines, "0", -1},
        {"-" + std::string(400000, '0'), "0", 0},
        {"-" + std::string(400000, '0'), std::string(400000, '0') + "1", -1},
    });
}

// Digit runs are measured one way below 64 digits and another from there on.
TEST(IntegerText, RunsAroundTheLongRunThreshold) {
    // With shorter one digit less, the rows at 64 compare runs of 64 and 63 digits, which lie on
    // either side of the threshold.
    for (const std::size_t length : {63, 64, 65, 128}) {
        const std::string digits(length, '5');
        const std::string shorter(length - 1, '5');
        std::string last_larger = digits;
        last_larger.back() = '6';
        expect_orderings({
            {digits, last_larger, -1},
            {digits + " ", digits, 0},
            {digits + "\t", last_larger + " ", -1},
            {digits, shorter, 1},
            {std::string(1, '-') + digits, std::string(1, '-') + shorter, -1},
            {std::string(64, '0') + digits, digits, 0},
        });
    }
}

TEST(IntegerText, LengthsAsDecimalText) {
    char buffer[evaluator::length_text_size];
    EXPECT_STREQ(evaluator::length_as_decimal(0, buffer), "0");
    EXPECT_STREQ(evaluator::length_as_decimal(20, buffer), "20");
    EXPECT_STREQ(evaluator::length_as_decimal(1000000, buffer), "1000000");
    // The largest 64-bit length takes 20 digits.
    EXPECT_STREQ(evaluator::length_as_decimal(UINT64_MAX, buffer), "18446744073709551615");
    // At that width the text begins at the first byte of the buffer, with no gap in front.
    EXPECT_EQ(evaluator::length_as_decimal(UINT64_MAX, buffer), buffer);
}

// The number text starts at a "-" or after a "+"; the count is of the digits alone.
TEST(IntegerText, NumberTextIsASuffixOfTheWord) {
    const char* word = "  -42 ";
    // Two spaces are skipped and the minus sign is kept, hence offset 2. Comparing char pointers
    // with EXPECT_EQ compares addresses, not text.
    EXPECT_EQ(check_integer(word), word + 2);
    EXPECT_EQ(check_integer_operand(word).number, word + 2);
    EXPECT_EQ(check_integer_operand(word).digit_count, 2U);
    const char* plus = "\t+42";
    EXPECT_EQ(check_integer(plus), plus + 2);
    EXPECT_EQ(check_integer_operand(plus).digit_count, 2U);
    const char* leading_zeros = "+0007\t";
    // Leading zeros count as digits, so 0007 gives 4, while the plus sign and the tab are left
    // out.
    EXPECT_EQ(check_integer_operand(leading_zeros).digit_count, 4U);
}

}  // namespace
