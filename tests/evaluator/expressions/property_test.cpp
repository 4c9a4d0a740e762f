// SPDX-License-Identifier: MIT
// Generated operand vectors: whatever the words, `test` ends normally with 0, 1 or 2, writes
// nothing on standard output and at most one well-formed diagnostic line.

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "common/sanitizers.h"
#include "program_runs.h"

namespace {

// Draws vectors of zero to nine words from word_pool, runs each through run_test and judges the
// result by its exit status. Status 2 needs a diagnostic that well_formed_diagnostic accepts,
// while 0 and 1 need an empty standard error. The statuses are counted on the way, and after the
// loop each must have come up often enough. A sanitized build makes 300 runs instead of 2000.
constexpr int runs = testing_support::sanitized_build ? 300 : 2000;

// Words are picked by index, so listing one again raises its odds: "-a" and "-o" stand here three
// times, the parentheses, "!" and "-l" twice.
const std::vector<std::string>& word_pool() {
    static const std::vector<std::string> pool = {"(",         ")",    "(",
                                                  ")",         "!",    "!",
                                                  "-a",        "-o",   "-a",
                                                  "-o",        "-G",   "-L",
                                                  "-N",        "-O",   "-S",
                                                  "-a",        "-b",   "-c",
                                                  "-d",        "-e",   "-f",
                                                  "-g",        "-h",   "-k",
                                                  "-n",        "-o",   "-p",
                                                  "-r",        "-s",   "-t",
                                                  "-u",        "-w",   "-x",
                                                  "-z",        "-q",   "-l",
                                                  "-l",        "=",    "==",
                                                  "!=",        "-eq",  "-ne",
                                                  "-lt",       "-le",  "-gt",
                                                  "-ge",       "-nt",  "-ot",
                                                  "-ef",       "x",    "",
                                                  "abc",       "-",    "--help",
                                                  "!x",        "(x",   "-ab",
                                                  "]",         "%s%n", "a'b",
                                                  "\n",        "0",    "1",
                                                  "-5",        "+7",   " 12 ",
                                                  "007",       "-0",   "99999999999999999999999",
                                                  "1a",        "0x1",  "+",
                                                  "- 1",       "/",    "/no/such/path",
                                                  "/dev/null", "."};
    return pool;
}

// regex_match has to cover the whole text, so anything after the first newline fails. The "."
// doesn't match a line break, so the newline word from the pool must arrive escaped.
bool well_formed_diagnostic(const std::string& err) {
    static const std::regex line(
        "test: ("
        "(extra argument|missing argument after|invalid integer) '.*'"
        "|'.*': (unary|binary) operator expected"
        "|'\\)' expected(, found '.*')?"
        "|-(nt|ot|ef) does not accept -l"
        ")\n");
    return std::regex_match(err, line);
}

TEST(Properties, GeneratedOperandVectorsEndCleanly) {
    // The seed fixes the engine's sequence, so a failure can be repeated. How the distributions
    // map that sequence is left to the standard library, and another one may produce other
    // vectors.
    std::mt19937 generator(20261220);
    const std::vector<std::string>& pool = word_pool();
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> length(0, 9);
    int statuses[3] = {0, 0, 0};
    for (int run = 0; run < runs; ++run) {
        // A length of 0 is allowed and runs the program without operands.
        std::vector<std::string> operands(static_cast<std::size_t>(length(generator)));
        for (std::string& word : operands)
            word = pool[pick(generator)];
        const testing_support::run_result result = expressions_testing::run_test(operands);
        SCOPED_TRACE(expressions_testing::describe(operands));
        ASSERT_FALSE(result.signalled) << "signal " << result.signal;
        // The range has to be checked before the status serves as an index into statuses.
        ASSERT_TRUE(result.exit_status >= 0 && result.exit_status <= 2) << result.exit_status;
        ASSERT_EQ(result.out, "");
        if (result.exit_status == 2) {
            ASSERT_TRUE(well_formed_diagnostic(result.err)) << result.err;
        } else {
            ASSERT_EQ(result.err, "");
        }
        ++statuses[result.exit_status];
    }
    // The generator reaches every outcome, so the properties were checked on each.
    EXPECT_GT(statuses[0], runs / 20);
    // In 2000 runs each status must come up more than 100 times, in 300 runs more than 15, so a
    // change to the pool that starves one outcome fails here.
    EXPECT_GT(statuses[1], runs / 20);
    EXPECT_GT(statuses[2], runs / 20);
}

}  // namespace
