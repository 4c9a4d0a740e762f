// SPDX-License-Identifier: MIT
// Real Perl programs written elsewhere run under scripthost.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/named_cases.h"
#include "common/sandbox.h"
#include "scripthost/scripthost_run.h"

namespace {

// gtest finds it through the case type's namespace.
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

using testing_support::temp_dir;
using testing_support::write_file;

// Describes a run of prove over a small set of test files: whether one of them fails, and the
// status and summary line that must follow. Both prove and json_pp are Perl scripts, so each is
// handed to scripthost as the script to run, and its own output is then examined.
struct tap_suite {
    const char* name;
    bool with_failing_file;
    int status;
    const char* summary;
};

const tap_suite suites[] = {
    {"passing", false, 0, "Result: PASS"},
    {"failing", true, 1, "Result: FAIL"},
};

class Prove : public testing::TestWithParam<tap_suite> {};

// Scripthost is used at two levels: it interprets prove, and --exec makes prove start each file in
// t with it again.
TEST_P(Prove, RunsEachTestFileThroughScripthost) {
    const tap_suite& suite = GetParam();
    temp_dir dir;
    // Each file checks that it was started by scripthost itself.
    write_file(dir / "t/one.t",
               "print \"1..2\\n\";\n"
               "print $^X eq $ENV{EXPECTED_INTERPRETER} ? \"ok 1\\n\" : \"not ok 1 # $^X\\n\";\n"
               "print \"ok 2 - second\\n\";\n");
    // Prints "ok 1 - 3", so a test file that needs an extension module is covered as well.
    write_file(dir / "t/two.t",
               "use List::Util 'sum';\nprint \"1..1\\nok 1 - \", sum(1, 2), \"\\n\";\n");
    // This file exits normally and fails only by its "not ok" line, so prove has to read the
    // output to notice.
    if (suite.with_failing_file)
        write_file(dir / "t/three.t", "print \"1..1\\nnot ok 1\\n\";\n");

    auto request =
        scripthost_tests::request({"/usr/bin/prove", "--exec", scripthost_tests::program, "t"});
    // The argument "t" is relative and is resolved against this directory.
    request.working_directory = dir.path;
    request.environment.push_back("HOME=" + dir.path);
    // one.t compares this with $^X as plain strings, so symbolic links and relative parts are
    // resolved first.
    request.environment.push_back("EXPECTED_INTERPRETER=" +
                                  std::filesystem::canonical(scripthost_tests::program).string());
    const auto result = testing_support::run(request);

    EXPECT_EQ(result.exit_status, suite.status) << result.out << result.err;
    EXPECT_NE(result.out.find(suite.summary), std::string::npos) << result.out;
    // The count shows that prove found and ran the whole set: two files, or three with the failing
    // one.
    EXPECT_NE(result.out.find("Files=" + std::string(suite.with_failing_file ? "3" : "2")),
              std::string::npos)
        << result.out;
    if (!suite.with_failing_file) {
        EXPECT_NE(result.out.find("All tests successful."), std::string::npos) << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Suites, Prove, testing::ValuesIn(suites), testing_support::case_name());

// The document goes through json_pp, and the result is parsed and written again by a second run,
// so both reading and writing are exercised.
TEST(JsonPp, PrettyPrintsADocument) {
    const std::string document =
        R"({"name":"scripthost","list":[1,2,{"deep":true}],"nothing":null})";
    const auto pretty = scripthost_tests::run({"/usr/bin/json_pp"}, document);
    ASSERT_EQ(pretty.exit_status, 0) << pretty.err;
    // The input is a single line without a newline, so more than five of them can only come from
    // the new layout; the next check looks for an indented line.
    EXPECT_GT(std::count(pretty.out.begin(), pretty.out.end(), '\n'), 5) << pretty.out;
    EXPECT_NE(pretty.out.find("\n "), std::string::npos) << pretty.out;

    // Same data as the input, whatever the layout.
    const auto canonical = scripthost_tests::run(
        {"-MJSON::PP", "-e",
         "print JSON::PP->new->canonical->encode(decode_json(join '', <STDIN>))"},
        pretty.out);
    EXPECT_EQ(canonical.exit_status, 0) << canonical.err;
    // canonical sorts the keys, so "list" now precedes "name", and the comparison does not depend
    // on hash order.
    EXPECT_EQ(canonical.out, R"({"list":[1,2,{"deep":true}],"name":"scripthost","nothing":null})");
}

}  // namespace
