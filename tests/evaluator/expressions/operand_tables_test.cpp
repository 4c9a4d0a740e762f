// SPDX-License-Identifier: MIT
// Operand vectors with their exit status and exact diagnostic, by the shape they exercise.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "program_runs.h"

namespace {

using expressions_testing::expect_outcome;
using expressions_testing::outcome_case;

// Runs the built program on tables of operand vectors and checks how each run ends. expect_all
// hands the rows to expect_outcome one by one; a row with status 0 or 1 has an empty message, and
// status 2 goes with a diagnostic. The tests move from one to four operands, where the count
// decides the reading, to the longer grammar, the binary operators, integer forms and the printing
// of operands. The nesting tests at the end call expect_outcome directly, because they also pass a
// hook that sets the stack limit in the child.
void expect_all(const std::vector<outcome_case>& cases) {
    for (const outcome_case& each : cases)
        expect_outcome(each);
}

// A lone operand is true when it isn't empty, even if it spells an operator, so "-n" and "(" give
// 0 and "" gives 1. No operand at all is false as well.
TEST(ArgumentCountRules, OneOperandIsAStringTest) {
    expect_all({
        {{}, 1, ""},
        {{""}, 1, ""},
        {{"x"}, 0, ""},
        {{"--help"}, 0, ""},
        {{"--version"}, 0, ""},
        {{"-n"}, 0, ""},
        {{"-e"}, 0, ""},
        {{"!"}, 0, ""},
        {{"("}, 0, ""},
        {{")"}, 0, ""},
        {{"-a"}, 0, ""},
        {{"]"}, 0, ""},
    });
}

// The first of two words has to be "!" or a unary operator. An unknown word shaped like an option,
// such as "-q", is refused by name, whereas "x", "-" and "--help" pass as plain strings, and the
// message then says that something is missing after the second word.
TEST(ArgumentCountRules, TwoOperands) {
    expect_all({
        {{"!", ""}, 0, ""},
        {{"!", "x"}, 1, ""},
        {{"!", "!"}, 1, ""},
        {{"-n", "x"}, 0, ""},
        {{"-n", ""}, 1, ""},
        {{"-z", ""}, 0, ""},
        {{"-z", "x"}, 1, ""},
        {{"x", "y"}, 2, "missing argument after 'y'"},
        {{"x", "-a"}, 2, "missing argument after '-a'"},
        {{"!x", "y"}, 2, "missing argument after 'y'"},
        {{"!=", "y"}, 2, "missing argument after 'y'"},
        {{"-", "x"}, 2, "missing argument after 'x'"},
        {{"--help", "x"}, 2, "missing argument after 'x'"},
        {{"-q", "x"}, 2, "'-q': unary operator expected"},
        {{"-l", "x"}, 2, "'-l': unary operator expected"},
        // A unary "-o" tests nothing and consumes nothing.
        {{"-o", "x"}, 2, "extra argument '-o'"},
    });
}

// With "-a" or "-o" in the middle, the third word is read as a term of its own: "--help" is a
// plain string and true, "-q" is refused as an unknown unary operator, and "-e" lacks its operand.
TEST(ArgumentCountRules, ThreeOperands) {
    expect_all({
        {{"x", "y", "z"}, 2, "'y': binary operator expected"},
        {{"a", "<", "b"}, 2, "'<': binary operator expected"},
        {{"x", "-ab", "y"}, 2, "'-ab': binary operator expected"},
        // A binary operator in the middle wins over "!" and parentheses.
        {{"!", "=", "x"}, 1, ""},
        {{"!", "=", "!"}, 0, ""},
        {{"(", "=", ")"}, 1, ""},
        {{"(", "x", ")"}, 0, ""},
        {{"(", "", ")"}, 1, ""},
        {{"!", "-z", "x"}, 0, ""},
        {{"!", "x", "y"}, 2, "missing argument after 'y'"},
        {{"x", "-a", "y"}, 0, ""},
        {{"x", "-o", ""}, 0, ""},
        {{"", "-a", "y"}, 1, ""},
        {{"x", "-a", "!"}, 2, "missing argument after '!'"},
        {{"x", "-a", "--help"}, 0, ""},
        {{"x", "-a", "-q"}, 2, "'-q': unary operator expected"},
        {{"x", "-a", "-e"}, 2, "missing argument after '-e'"},
    });
}

// A leading "!" negates the result of the other three words: "a = b" gives 1, so "! a = b" gives
// 0. Outer parentheses wrap a test of two words, so "( -z x )" has the value of "-z x".
TEST(ArgumentCountRules, FourOperands) {
    expect_all({
        {{"!", "a", "=", "b"}, 0, ""},
        {{"!", "a", "=", "a"}, 1, ""},
        {{"(", "-n", "x", ")"}, 0, ""},
        {{"(", "-z", "x", ")"}, 1, ""},
        {{"(", "!", "", ")"}, 0, ""},
        {{"(", "a", "b", ")"}, 2, "missing argument after ')'"},
        {{"a", "-a", "b", "c"}, 2, "extra argument 'c'"},
        {{"-l", "abc", "-eq", "3"}, 0, ""},
    });
}

// The message names the first word the expression did not use: in "a = a b c" the comparison takes
// three words and "b" is left. An unknown "-ab" in second place is therefore an extra argument
// here, while with exactly three operands it is reported as a missing binary operator.
TEST(ArgumentCountRules, WordsLeftAfterTheExpression) {
    expect_all({
        {{"a", "b", "c", "d", "e"}, 2, "extra argument 'b'"},
        {{"x", "-ab", "y", "-a", "z"}, 2, "extra argument '-ab'"},
        {{"a", "=", "a", "b", "c"}, 2, "extra argument 'b'"},
        {{"(", "x", ")", ")", "-a", "y"}, 2, "extra argument ')'"},
    });
}

// A connective, a "!" or a unary operator at the end of the words still waits for its operand. The
// "-e" that is a true string when it stands alone is an operator in this place.
TEST(ExpressionGrammar, MissingArguments) {
    expect_all({
        {{"x", "-a", "y", "-a"}, 2, "missing argument after '-a'"},
        {{"x", "-o", "y", "-o"}, 2, "missing argument after '-o'"},
        {{"x", "-a", "y", "-a", "!"}, 2, "missing argument after '!'"},
        {{"x", "-a", "y", "-a", "-e"}, 2, "missing argument after '-e'"},
        {{"x", "-a", "y", "-o", "!", "!"}, 2, "missing argument after '!'"},
    });
}

// The row with "x", "-o" and two empty strings joined by "-a" shows the precedence: read as x or
// (empty and empty) it is true, while grouping from the left would make it false. A "!" covers
// just the term after it; two of them cancel, and three act as one.
TEST(ExpressionGrammar, AndBindsTighterThanOrAndNegationsCancel) {
    expect_all({
        {{"", "-a", "y", "-o", "z"}, 0, ""},
        {{"", "-a", "y", "-o", ""}, 1, ""},
        {{"x", "-o", "", "-a", ""}, 0, ""},
        {{"x", "-a", "", "-o", "", "-a", "y"}, 1, ""},
        {{"!", "!", "x", "-a", "y"}, 0, ""},
        {{"!", "!", "!", "", "-a", "y"}, 0, ""},
        {{"!", "!", "!", "x", "-a", "y"}, 1, ""},
        {{"!", "x", "-o", "!", "", "-a", "y"}, 0, ""},
        {{"-z", "", "-a", "-n", "x"}, 0, ""},
        {{"x", "-a", "-", "-a", "y"}, 0, ""},
    });
}

// There is no short circuit. In "1 -eq 1 -o x -lt y" the first term already makes the result true,
// yet the second is still evaluated, and its invalid integer turns the outcome into status 2.
TEST(ExpressionGrammar, EveryTermIsEvaluatedAfterTheValueIsKnown) {
    expect_all({
        {{"1", "-eq", "1", "-o", "x", "-lt", "y"}, 2, "invalid integer 'x'"},
        {{"x", "-o", "1", "-eq", "y"}, 2, "invalid integer 'y'"},
        {{"", "-a", "a", "-gt", "1"}, 2, "invalid integer 'a'"},
        {{"x", "-o", "-t", "z"}, 2, "invalid integer 'z'"},
        {{"x", "-o", "-q", "y"}, 2, "'-q': unary operator expected"},
    });
}

// In "( ) ) -a x" the first ")" is the content of the group, a true string, and the second one
// closes it, so the value of "x" decides. When the words run out before a group is closed, the
// message has no word to show; otherwise it names the one found in place of ")".
TEST(ExpressionGrammar, ParenthesisGroupLookahead) {
    expect_all({
        {{"(", "x", "-a", "y", ")"}, 0, ""},
        {{"(", "x", "-a", "", ")"}, 1, ""},
        {{"(", "x", "-a", "y"}, 2, "')' expected"},
        {{"(", "x", "-a", "y", "z", ")"}, 2, "')' expected, found 'z'"},
        {{"(", "(", "x", ")", ")"}, 2, "missing argument after ')'"},
        {{"(", ")", ")", "-a", "x"}, 0, ""},
        {{"(", ")", ")", "-a", ""}, 1, ""},
        {{"(", "", ")", "-o", "x"}, 0, ""},
        {{"!", "(", "x", ")", "-a", "y"}, 1, ""},
        {{"x", "-a", "("}, 2, "missing argument after '('"},
        {{"x", "-a", "(", "y"}, 2, "')' expected"},
        {{"x", "-a", "(", "y", "z"}, 2, "missing argument after 'z'"},
        // No ")" within reach: the group takes the rest of the command line.
        {{"(", "a", "-a", "b", "-a", "c", ")"}, 0, ""},
        {{"(", "a", "-a", "b", "-a", "", ")"}, 1, ""},
        // The inner group is read from four words that do not close it.
        {{"(", "(", "x", "-a", "y", ")", "-o", "", ")"}, 0, ""},
        {{"(", "(", "x", ")", "-a", "(", "y", ")", ")"}, 2, "missing argument after ')'"},
    });
}

// A word that spells a unary operator is a plain string when a binary operator follows it: "-e =
// -e" compares two equal strings. A leading "-l" belongs to the word after it, so in "-l abc -eq
// 3" the operator is found in third place.
TEST(ExpressionGrammar, BinaryOperatorInSecondPlaceWins) {
    expect_all({
        {{"-e", "=", "-e", "-a", "x"}, 0, ""},
        {{"-n", "=", "-n", "-a", ""}, 1, ""},
        {{"x", "-a", "-z", "=", "-z"}, 0, ""},
        {{"-l", "abc", "-eq", "3", "-a", "x"}, 0, ""},
        {{"-l", "abc", "-eq", "2", "-o", ""}, 1, ""},
        {{"x", "-a", "-l", "ab", "-lt", "-l", "abc"}, 0, ""},
    });
}

// After an "-o" that joins two terms, "-a" is a unary file test: with an empty left side the
// result is 0 for "/" and 1 for a path that doesn't exist.
TEST(ExpressionGrammar, UnaryOOperatorIsReadAsOr) {
    // The unary "-o" leaves itself in place, so "-o x -a y" is the value of "x -a y".
    expect_all({
        {{"-o", "x", "-a", "y"}, 0, ""},
        {{"-o", "x", "-a", ""}, 1, ""},
        {{"x", "-o", "-a", "/"}, 0, ""},
        {{"", "-o", "-a", "/"}, 0, ""},
        {{"", "-o", "-a", "/no/such/path"}, 1, ""},
    });
}

// Strings are equal only byte for byte, so a trailing space or another letter case makes them
// differ. Operator words are plain strings on either side, as in "-eq = -eq".
TEST(BinaryOperators, StringComparisons) {
    expect_all({
        {{"a", "=", "a"}, 0, ""},
        {{"a", "==", "a"}, 0, ""},
        {{"a", "!=", "a"}, 1, ""},
        {{"a", "!=", "b"}, 0, ""},
        {{"a", "=", "b"}, 1, ""},
        {{"", "=", ""}, 0, ""},
        {{"a", "=", "a "}, 1, ""},
        {{"abc", "=", "ABC"}, 1, ""},
        {{"-eq", "=", "-eq"}, 0, ""},
        {{"=", "=", "="}, 0, ""},
        // "-l" beside a string operator: the compared words are fixed by position.
        {{"-l", "abc", "=", "abc"}, 0, ""},
        {{"a", "=", "-l", "="}, 0, ""},
        {{"a", "=", "-l", "a"}, 1, ""},
    });
}

// Each operator has a true and a false row. Equal operands separate the strict forms from the
// inclusive ones: "2 -lt 2" gives 1 and "2 -le 2" gives 0.
TEST(BinaryOperators, IntegerComparisons) {
    expect_all({
        {{"1", "-eq", "1"}, 0, ""},
        {{"1", "-eq", "2"}, 1, ""},
        {{"1", "-ne", "2"}, 0, ""},
        {{"1", "-ne", "1"}, 1, ""},
        {{"1", "-lt", "2"}, 0, ""},
        {{"2", "-lt", "2"}, 1, ""},
        {{"2", "-le", "2"}, 0, ""},
        {{"3", "-le", "2"}, 1, ""},
        {{"3", "-gt", "2"}, 0, ""},
        {{"2", "-gt", "2"}, 1, ""},
        {{"2", "-ge", "2"}, 0, ""},
        {{"1", "-ge", "2"}, 1, ""},
        {{"1", "-eq", "1", "-a", "2", "-ne", "2"}, 1, ""},
    });
}

// "-l" stands for the length of the word after it, on the left, the right or both sides: "-l abc
// -gt -l ab" compares 3 with 2. The measured word need not be a number, and one of 20 digits
// counts as 20. When both sides are invalid, the left one is named.
TEST(BinaryOperators, LengthOperands) {
    expect_all({
        {{"-l", "abc", "-eq", "3"}, 0, ""},
        {{"3", "-eq", "-l", "abc"}, 0, ""},
        {{"-l", "abc", "-gt", "-l", "ab"}, 0, ""},
        {{"-l", "abc", "-lt", "-l", "ab"}, 1, ""},
        {{"-l", "", "-eq", "0"}, 0, ""},
        // Bytes, not characters: two two-byte characters.
        {{"-l", "\xc3\xa9\xc3\xa9", "-eq", "4"}, 0, ""},
        {{"-l", "12345678901234567890", "-eq", "20"}, 0, ""},
        // With nothing after it, "-l" is the plain right operand.
        {{"3", "-eq", "-l"}, 2, "invalid integer '-l'"},
        {{"x", "-eq", "y"}, 2, "invalid integer 'x'"},
        {{"1", "-eq", "y"}, 2, "invalid integer 'y'"},
        {{"-l", "x", "-eq", "y"}, 2, "invalid integer 'y'"},
    });
}

// The refusal applies on whichever side "-l" stands, and the message carries the operator that was
// used.
TEST(BinaryOperators, FileOperatorsRefuseLengthOperands) {
    expect_all({
        {{"x", "-nt", "-l", "y"}, 2, "-nt does not accept -l"},
        {{"x", "-ot", "-l", "y"}, 2, "-ot does not accept -l"},
        {{"x", "-ef", "-l", "y"}, 2, "-ef does not accept -l"},
        {{"-l", "x", "-ef", "y"}, 2, "-ef does not accept -l"},
        {{"-l", "x", "-nt", "y"}, 2, "-nt does not accept -l"},
    });
}

// Values beyond 64 bits must still be ordered exactly, so 99999999999999999999 is greater than the
// number one below it. Blanks and tabs around the number, a plus sign and leading zeros don't
// change the value, and minus zero equals zero. Between two negative numbers the larger magnitude
// is the smaller value, so -19 is greater than -91.
TEST(IntegerOperands, ValidFormsCompareAsNumbers) {
    expect_all({
        {{"99999999999999999999", "-gt", "99999999999999999998"}, 0, ""},
        {{"99999999999999999999", "-lt", "100000000000000000000"}, 0, ""},
        {{"-99999999999999999999", "-lt", "-99999999999999999998"}, 0, ""},
        {{std::string(100, '7'), "-eq", std::string(100, '7')}, 0, ""},
        {{" 12 ", "-eq", "12"}, 0, ""},
        {{"\t12\t", "-eq", "12"}, 0, ""},
        {{"+12", "-eq", "12"}, 0, ""},
        {{"-0", "-eq", "0"}, 0, ""},
        {{"+0", "-eq", "-000"}, 0, ""},
        {{"007", "-eq", "7"}, 0, ""},
        {{"-007", "-lt", "-6"}, 0, ""},
        {{"-5", "-lt", "-4"}, 0, ""},
        {{"-10", "-lt", "-9"}, 0, ""},
        {{"10", "-gt", "9"}, 0, ""},
        {{"-1", "-lt", "0"}, 0, ""},
        {{"-0", "-lt", "1"}, 0, ""},
        {{"-1", "-lt", "-0"}, 0, ""},
        {{"0", "-gt", "-1"}, 0, ""},
        {{"19", "-lt", "91"}, 0, ""},
        {{"-19", "-gt", "-91"}, 0, ""},
        {{"12 ", "-eq", " 12"}, 0, ""},
    });
}

TEST(IntegerOperands, HundredThousandDigitOperands) {
    // One argument may hold at most 128 KiB.
    const std::string nines(100000, '9');
    std::string nines_less_one = nines;
    nines_less_one.back() = '8';
    const std::string zeros(100000, '0');
    // The longest operands have 100001 bytes, below the limit of 131072. The last row requires a
    // bad word of that size to be printed in full.
    expect_all({
        {{nines, "-eq", nines}, 0, ""},
        {{nines, "-gt", nines_less_one}, 0, ""},
        {{nines_less_one, "-ge", nines}, 1, ""},
        {{"-" + nines, "-lt", "-" + nines_less_one}, 0, ""},
        {{zeros + "5", "-eq", "5"}, 0, ""},
        {{"-" + zeros, "-eq", zeros}, 0, ""},
        {{"1" + zeros, "-gt", nines}, 0, ""},
        {{nines + "x", "-eq", "1"}, 2, "invalid integer '" + nines + "x'"},
    });
}

// One sign may stand directly before the digits, with nothing between them. A newline or a
// vertical tab does not count as a blank. Bytes that can't be printed appear escaped: 0xd9 becomes
// the octal \331, and a newline becomes a backslash and an "n", which is why the literals here
// double the backslash.
TEST(IntegerOperands, InvalidFormsAreNamedWhole) {
    expect_all({
        {{"", "-eq", "0"}, 2, "invalid integer ''"},
        {{"  ", "-eq", "0"}, 2, "invalid integer '  '"},
        {{"-", "-eq", "0"}, 2, "invalid integer '-'"},
        {{"+", "-eq", "0"}, 2, "invalid integer '+'"},
        {{"- 1", "-eq", "0"}, 2, "invalid integer '- 1'"},
        {{"+ 1", "-eq", "0"}, 2, "invalid integer '+ 1'"},
        {{"+-1", "-eq", "0"}, 2, "invalid integer '+-1'"},
        {{"-+1", "-eq", "0"}, 2, "invalid integer '-+1'"},
        {{"1a", "-eq", "0"}, 2, "invalid integer '1a'"},
        {{"1 2", "-eq", "0"}, 2, "invalid integer '1 2'"},
        {{"0x10", "-eq", "0"}, 2, "invalid integer '0x10'"},
        {{"1.5", "-eq", "0"}, 2, "invalid integer '1.5'"},
        {{"\n1", "-eq", "0"}, 2, "invalid integer '\\n1'"},
        {{"1\v", "-eq", "0"}, 2, "invalid integer '1\\v'"},
        {{"\xd9\xa1", "-eq", "0"}, 2, "invalid integer '\\331\\241'"},
        {{"0", "-eq", "1,000"}, 2, "invalid integer '1,000'"},
    });
}

// An operand is never used as a format, so "%s%n" comes out unchanged. An apostrophe gets a
// backslash, which keeps it apart from the closing quote.
TEST(Diagnostics, OperandsAreShownLiterally) {
    expect_all({
        {{"%s%n", "-eq", "1"}, 2, "invalid integer '%s%n'"},
        {{"it's", "y"}, 2, "missing argument after 'y'"},
        {{"x", "it's"}, 2, "missing argument after 'it\\'s'"},
    });
}

// The request is built by hand because run_test fixes argv0 to "test". The whole path must appear
// before the message, not just its last component.
TEST(Diagnostics, ProgramNameIsTheNameAsInvoked) {
    testing_support::run_request request;
    request.program = EVALUATOR_PROGRAM;
    request.argv0 = "/usr/bin/test";
    request.arguments = {"x", "y", "z"};
    request.environment = testing_support::minimal_environment();
    const testing_support::run_result result = testing_support::run(request);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, "/usr/bin/test: 'y': binary operator expected\n");
}

// The refusal depends on the stack limit, so the child gets a known one whatever the caller's:
// the soft limit only, within the hard one.
std::function<void()> soft_stack_limit(rlim_t bytes) {
    // The size is captured by value, since the hook runs after this function has returned.
    return [bytes] {
        rlimit limit{};
        // The tables expect 0, 1 or 2, so 125 makes a failed setup show up as a wrong status
        // instead of passing for a result.
        if (getrlimit(RLIMIT_STACK, &limit) != 0)
            _exit(125);
        // A soft limit above the hard one would be rejected, so a lower hard limit wins here.
        limit.rlim_cur = std::min(bytes, limit.rlim_max);
        if (setrlimit(RLIMIT_STACK, &limit) != 0)
            _exit(125);
    };
}

// 8 MiB, which must hold the 200 levels below but not 100000.
const std::function<void()> common_stack_limit = soft_stack_limit(8 * 1024 * 1024);

// Puts the words inside into the given number of parenthesis pairs: 2 levels around "x" give "( (
// x ) )". The count must not be negative, since it is converted to an unsigned size.
std::vector<std::string> nested_groups(int levels, const std::vector<std::string>& inside) {
    std::vector<std::string> operands(levels, "(");
    operands.insert(operands.end(), inside.begin(), inside.end());
    operands.insert(operands.end(), levels, ")");
    return operands;
}

TEST(ExpressionGrammar, DeepNestingIsRefusedNotACrash) {
    // The depth has to be refused before the missing ")" matters, and a child killed by a signal
    // would fail in expect_outcome.
    std::vector<std::string> operands(100000, "(");
    operands.emplace_back("x");
    expect_outcome({operands, 2, "parentheses nested too deeply"}, common_stack_limit);
    // Nesting that fits is evaluated: each level is "( x -a x -a" and the group within.
    std::vector<std::string> nested;
    // The four words before each inner group keep the first ")" out of reach of the lookahead, so
    // a group runs on to the end of the words.
    for (int level = 0; level < 200; ++level)
        nested.insert(nested.end(), {"(", "x", "-a", "x", "-a"});
    nested.emplace_back("-n");
    nested.emplace_back("y");
    nested.insert(nested.end(), 200, ")");
    expect_outcome({nested, 0, ""}, common_stack_limit);
    // The last 200 words are ")", "y" stands before them and "-n" before that, at size - 202, or
    // index 1000 of 1202. With "-z" the innermost test is false, and the chain of "-a" carries
    // that out to the whole expression.
    nested[nested.size() - 202] = "-z";
    expect_outcome({nested, 1, ""}, common_stack_limit);
}

// 64 KiB is room enough to print a diagnostic, so a few levels of groups must still fit.
TEST(ExpressionGrammar, SmallStackStillTakesShallowGroups) {
    const std::function<void()> small_stack = soft_stack_limit(64 * 1024);
    expect_outcome({nested_groups(8, {"x", "-a", "y"}), 0, ""}, small_stack);
    expect_outcome({nested_groups(8, {"", "-a", "y"}), 1, ""}, small_stack);
    expect_outcome({nested_groups(8, {"1", "-lt", "2", "-o", "-z", "x"}), 0, ""}, small_stack);
    // The error arises in the innermost of eight groups, so the diagnostic has to be printed at
    // full depth.
    expect_outcome({nested_groups(8, {"1", "-lt", "x"}), 2, "invalid integer 'x'"}, small_stack);
    // With 64 KiB of stack, 2000 levels must already be refused.
    std::vector<std::string> deep(2000, "(");
    deep.emplace_back("x");
    expect_outcome({deep, 2, "parentheses nested too deeply"}, small_stack);
}

}  // namespace
