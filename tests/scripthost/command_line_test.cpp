// SPDX-License-Identifier: MIT
// The command line is libperl's: its options, the script's source and @ARGV.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/named_cases.h"
#include "common/sandbox.h"
#include "scripthost/scripthost_run.h"

namespace {

// gtest finds it through the case type's namespace.
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

using testing_support::temp_dir;
using testing_support::write_file;

// "@DIR@" in arguments and expected output stands for the test's directory.
std::string in_dir(std::string text, const std::string& dir) {
    // Every search starts again at the beginning, inserted text included, so dir must not contain
    // "@DIR@" itself or the loop would not end. Text without the marker comes back unchanged.
    for (auto at = text.find("@DIR@"); at != std::string::npos; at = text.find("@DIR@"))
        text.replace(at, 5, dir);
    return text;
}

// One command line with what it must produce. The output is compared whole, standard error only
// for a fragment, since its full wording is the interpreter's own.
struct invocation {
    const char* name;
    std::vector<std::string> arguments;
    std::string standard_input;
    int status;
    std::string out;
    // An empty string is found in any text, so a case that leaves this empty accepts whatever is
    // written to standard error.
    std::string err_contains;
};

// In arguments_reach_ARGV the empty last argument must survive, which shows as the trailing "|" of
// "a|b c|". In w_enables_warnings the undefined $x counts as 0, so the sum is still 1 and the
// warning appears only on standard error. A script that cannot be opened ends with the error
// number as status, 2 for a file that does not exist.
const invocation invocations[] = {
    {"several_e", {"-e", "print qq(one\\n);", "-e", "print qq(two\\n)"}, "", 0, "one\ntwo\n", ""},
    {"n_loops_over_input", {"-ne", "print if /b/"}, "a\nb\nabc\nc\n", 0, "b\nabc\n", ""},
    {"p_prints_each_line", {"-pe", "s/a/A/"}, "abc\nxa\nno\n", 0, "Abc\nxA\nno\n", ""},
    {"M_imports", {"-MList::Util=max", "-e", "print max(3, 9, 2)"}, "", 0, "9", ""},
    {"I_adds_to_search_path",
     {"-I@DIR@/lib", "-MGreeting", "-e", "print Greeting::hello()"},
     "",
     0,
     "hello from lib",
     ""},
    {"arguments_reach_ARGV",
     {"-e", "print join(q(|), @ARGV)", "a", "b c", ""},
     "",
     0,
     "a|b c|",
     ""},
    {"script_from_file", {"@DIR@/script.pl", "x", "y"}, "", 0, "@DIR@/script.pl x y\n", ""},
    {"script_from_standard_input", {}, "print qq(from stdin\\n)", 0, "from stdin\n", ""},
    {"dash_reads_script_from_standard_input", {"-", "arg"}, "print qq(@ARGV\\n)", 0, "arg\n", ""},
    {"c_checks_without_running", {"-c", "-e", "print qq(ran\\n)"}, "", 0, "", "syntax OK"},
    {"c_reports_syntax_errors",
     {"-c", "-e", "print qq(ran\\n); 1 +;"},
     "",
     255,
     "",
     "syntax error"},
    {"w_enables_warnings", {"-we", "my $x; print $x + 1"}, "", 0, "1", "uninitialized"},
    {"missing_script_file", {"@DIR@/absent.pl"}, "", 2, "", "@DIR@/absent.pl"},
};

class CommandLine : public testing::TestWithParam<invocation> {};

// The marker is replaced in the arguments and in both expectations with the same directory, so
// paths that the interpreter echoes, such as $0 in script.pl, can be compared exactly.
TEST_P(CommandLine, BelongsToTheInterpreter) {
    const invocation& inv = GetParam();
    // Each case gets a directory of its own, with the module and the script in place whether or
    // not it uses them.
    temp_dir dir;
    write_file(dir / "lib/Greeting.pm", "package Greeting;\nsub hello { 'hello from lib' }\n1;\n");
    write_file(dir / "script.pl", "print \"$0 @ARGV\\n\";\n");

    std::vector<std::string> arguments;
    // in_dir works on its own copy of the text, so the shared table keeps its markers.
    for (const auto& a : inv.arguments)
        arguments.push_back(in_dir(a, dir.path));
    const auto result = scripthost_tests::run(arguments, inv.standard_input);

    // The exit status means something only for a process that ended by itself, so a signal stops
    // the case here.
    ASSERT_FALSE(result.signalled) << result.err;
    EXPECT_EQ(result.exit_status, inv.status) << result.err;
    EXPECT_EQ(result.out, in_dir(inv.out, dir.path));
    EXPECT_NE(result.err.find(in_dir(inv.err_contains, dir.path)), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLine, testing::ValuesIn(invocations),
                         testing_support::case_name());

// The version is asked of the interpreter itself and then looked for in the -v banner, which keeps
// any particular release out of the test.
TEST(CommandLine, VersionOptionNamesTheRunningInterpreter) {
    const auto version = scripthost_tests::run({"-e", "print $^V"});
    ASSERT_EQ(version.exit_status, 0) << version.err;
    // rfind with position 0 matches only at the very start. It also rejects empty output, which
    // the search in the banner below would otherwise find and pass.
    ASSERT_EQ(version.out.rfind("v5.", 0), 0U) << version.out;

    const auto result = scripthost_tests::run({"-v"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.out.find(version.out), std::string::npos) << result.out;
}

}  // namespace
