// SPDX-License-Identifier: MIT
// The command line and --set, run as the real program in a sandboxed home.
#include <gtest/gtest.h>

#include "common/named_cases.h"
#include "concurrent_runs.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "run_cases.h"
#include "sandbox_home.h"

namespace {

using testing_support::case_name;
using testing_support::read_file;
using testing_support::run_request;
using updater_testing::check_run_case;
using updater_testing::list_of_text;
using updater_testing::run_bounded;
using updater_testing::run_case;
using updater_testing::RunCases;
using updater_testing::sandbox_home;

const std::string usage =
    "Usage: xdg-homeplaces-update [--force] [--dummy-output <path>] [--set DIR path]\n"
    "       xdg-homeplaces-update --rename [--dummy-output <path>]\n";
const std::string version = "xdg-homeplaces-update (brindle) " PROJECT_VERSION
                            "\nCopyright (C) 2026 the brindle developers\n"
                            "License: MIT <https://opensource.org/licenses/MIT>\n";

void with_an_unusable_filename_encoding(sandbox_home& sandbox) {
    testing_support::write_file(sandbox.config("homeplaces.conf"),
                                "filename_encoding=no-such-thing\n");
}

void expect_only_the_setting(sandbox_home& sandbox) {
    EXPECT_EQ(updater_testing::directory_entries(sandbox.config("")),
              std::vector<std::string>{"homeplaces.conf"});
    EXPECT_FALSE(testing_support::exists(sandbox.home + "/Desktop"));
}

const std::string not_a_name = "directory name must be letters, digits and '_' only (was ";

// Arguments that end the run before anything is read or written.
class StoppingArguments : public testing::TestWithParam<run_case> {};

TEST_P(StoppingArguments, OutputAndNothingReadOrWritten) {
    sandbox_home sandbox;
    check_run_case(sandbox, GetParam());
    EXPECT_TRUE(updater_testing::directory_entries(sandbox.home).empty());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, StoppingArguments,
    testing::Values(
        run_case{.name = "help", .arguments = {"--help"}, .out = usage},
        run_case{.name = "help_after_force_before_a_bogus_argument",
                 .arguments = {"--force", "--help", "--bogus"},
                 .out = usage},
        run_case{.name = "bogus_argument_before_help",
                 .arguments = {"--bogus", "--help"},
                 .status = 1,
                 .out = "Invalid argument --bogus\n"},
        run_case{.name = "version", .arguments = {"--version"}, .out = version},
        run_case{.name = "version_before_help",
                 .arguments = {"--force", "--version", "--help"},
                 .out = version},
        run_case{.name = "bogus_argument_before_version",
                 .arguments = {"--bogus", "--version"},
                 .status = 1,
                 .out = "Invalid argument --bogus\n"},
        run_case{.name = "set_of_a_name_like_version",
                 .arguments = {"--set", "--version", "/x"},
                 .status = 1,
                 .out = not_a_name + "--version)\n"},
        run_case{
            .name = "short_help", .arguments = {"-h"}, .status = 1, .out = "Invalid argument -h\n"},
        run_case{.name = "force_with_a_value",
                 .arguments = {"--force=yes"},
                 .status = 1,
                 .out = "Invalid argument --force=yes\n"},
        run_case{.name = "dummy_output_without_a_path",
                 .arguments = {"--dummy-output"},
                 .status = 1,
                 .out = "Invalid argument --dummy-output\n"},
        run_case{.name = "set_without_a_path",
                 .arguments = {"--set", "DESKTOP"},
                 .status = 1,
                 .out = "Invalid argument --set\n"},
        run_case{.name = "set_of_a_relative_path",
                 .arguments = {"--set", "DESKTOP", "Desktop"},
                 .status = 1,
                 .out = "directory value must be absolute path (was Desktop)\n"},
        run_case{.name = "set_of_an_empty_path_before_help",
                 .arguments = {"--set", "DESKTOP", "", "--help"},
                 .status = 1,
                 .out = "directory value must be absolute path (was )\n"},
        run_case{
            .name = "empty_argument", .arguments = {""}, .status = 1, .out = "Invalid argument \n"},
        // A name outside letters, digits and '_' would be shell code in the sourced list.
        run_case{.name = "set_of_a_name_like_force",
                 .arguments = {"--set", "--force", "/x"},
                 .status = 1,
                 .out = not_a_name + "--force)\n"},
        run_case{.name = "set_of_a_name_of_shell_code",
                 .arguments = {"--set", "X=$(touch owned)", "/x"},
                 .status = 1,
                 .out = not_a_name + "X=$(touch owned))\n"},
        run_case{.name = "set_of_an_empty_name",
                 .arguments = {"--set", "", "/x"},
                 .status = 1,
                 .out = not_a_name + ")\n"},
        run_case{.name = "set_of_a_name_with_a_dash",
                 .arguments = {"--set", "DESKTOP-2", "/x"},
                 .status = 1,
                 .out = not_a_name + "DESKTOP-2)\n"}),
    case_name{});

INSTANTIATE_TEST_SUITE_P(
    SetOperation, RunCases,
    testing::Values(
        run_case{.name = "dummy_output_reads_the_usual_list_and_writes_elsewhere",
                 .list = "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                 .arguments = {"--dummy-output", "{dir}/out/dirs", "--set", "DESKTOP", "/d"},
                 .list_after = "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_EQ(read_file(sandbox.dir / "out/dirs"),
                                   *read_file(sandbox.list_path()) + "XDG_DESKTOP_DIR=\"/d\"\n");
                         EXPECT_EQ(testing_support::file_mode(sandbox.dir / "out"), 0700);
                     }},
        // Every kind of run: nothing is read past the setting, nothing written.
        run_case{.name = "unusable_filename_encoding_stops_a_set",
                 .defaults = "DESKTOP=Desktop\n",
                 .prepare = with_an_unusable_filename_encoding,
                 .arguments = {"--set", "DESKTOP", "/d"},
                 .status = 1,
                 .err = "Can't convert from UTF-8 to NO-SUCH-THING\n",
                 .then = expect_only_the_setting},
        run_case{.name = "unusable_filename_encoding_stops_a_login",
                 .defaults = "DESKTOP=Desktop\n",
                 .prepare = with_an_unusable_filename_encoding,
                 .status = 1,
                 .err = "Can't convert from UTF-8 to NO-SUCH-THING\n",
                 .then = expect_only_the_setting}),
    case_name{});

// A --set of one path into an empty list: what it says, and the line the list ends with. The
// path and the line may name the home as {home}.
struct set_case {
    const char* name = "";
    const char* directory = "";
    std::string path = {};
    std::vector<std::string> notices = {};  // each said of the path, in this order
    std::string line = {};
};

using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

class SetCases : public testing::TestWithParam<set_case> {};

TEST_P(SetCases, PathIsStoredAndWhatSomeReadersMakeOfItIsSaid) {
    const set_case& c = GetParam();
    sandbox_home sandbox;
    const std::string path = updater_testing::in_sandbox(sandbox, c.path);
    auto result = sandbox.run({"--set", c.directory, path});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    std::string notices;
    for (const std::string& notice : c.notices)
        notices += path + notice;
    EXPECT_EQ(result.err, notices) << path;
    auto list = testing_support::read_file(sandbox.list_path());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->ends_with("# \n" + updater_testing::in_sandbox(sandbox, c.line))) << *list;
    // --set neither tests nor creates the directory.
    EXPECT_FALSE(testing_support::exists(sandbox.home + "/Work"));
}

// Shells unescape the list and programs that take the quoted text as it stands do not, and a
// reader that takes the list a line at a time, or breaks lines at a carriage return too, reads
// a path over several lines as another: a path that reads differently says so, once a kind.
const std::string escaped =
    " is written with a backslash before each \", \\, $ and `; a program that reads the "
    "list without unescaping it shows those backslashes\n";
const std::string broken =
    " holds a newline or a carriage return; a program that reads the list a line at a "
    "time, or takes a carriage return for a line's end, reads another path\n";

// Paths below the home are stored relative to it.
INSTANTIATE_TEST_SUITE_P(
    SetOperation, SetCases,
    testing::Values(set_case{.name = "below_the_home",
                             .directory = "DESKTOP",
                             .path = "{home}/Work/Desk",
                             .line = "XDG_DESKTOP_DIR=\"$HOME/Work/Desk\"\n"},
                    set_case{.name = "the_home",
                             .directory = "DESKTOP",
                             .path = "{home}",
                             .line = "XDG_DESKTOP_DIR=\"$HOME/\"\n"},
                    set_case{.name = "the_home_with_a_slash",
                             .directory = "DESKTOP",
                             .path = "{home}/",
                             .line = "XDG_DESKTOP_DIR=\"$HOME/\"\n"},
                    set_case{.name = "beside_the_home_with_its_name_as_a_prefix",
                             .directory = "DESKTOP",
                             .path = "{home}a/x",
                             .line = "XDG_DESKTOP_DIR=\"{home}a/x\"\n"},
                    set_case{.name = "outside_the_home",
                             .directory = "DESKTOP",
                             .path = "/srv/desk",
                             .line = "XDG_DESKTOP_DIR=\"/srv/desk\"\n"},
                    // What some readers read differently.
                    set_case{.name = "double_quotes",
                             .directory = "MUSIC",
                             .path = "/srv/My \"Best\" Songs",
                             .notices = {escaped},
                             .line = "XDG_MUSIC_DIR=\"/srv/My \\\"Best\\\" Songs\"\n"},
                    set_case{.name = "backslash",
                             .directory = "MUSIC",
                             .path = "/srv/a\\b",
                             .notices = {escaped},
                             .line = "XDG_MUSIC_DIR=\"/srv/a\\\\b\"\n"},
                    set_case{.name = "dollar",
                             .directory = "MUSIC",
                             .path = "/srv/$USER",
                             .notices = {escaped},
                             .line = "XDG_MUSIC_DIR=\"/srv/\\$USER\"\n"},
                    set_case{.name = "backquotes_below_the_home",
                             .directory = "MUSIC",
                             .path = "{home}/`x`",
                             .notices = {escaped},
                             .line = "XDG_MUSIC_DIR=\"$HOME/\\`x\\`\"\n"},
                    set_case{.name = "single_quote_and_percent",
                             .directory = "MUSIC",
                             .path = "/srv/it's 100% plain",
                             .line = "XDG_MUSIC_DIR=\"/srv/it's 100% plain\"\n"},
                    set_case{.name = "newline",
                             .directory = "MUSIC",
                             .path = "/srv/a\nb",
                             .notices = {broken},
                             .line = "XDG_MUSIC_DIR=\"/srv/a\nb\"\n"},
                    set_case{.name = "carriage_return",
                             .directory = "MUSIC",
                             .path = "/srv/a\rb",
                             .notices = {broken},
                             .line = "XDG_MUSIC_DIR=\"/srv/a\rb\"\n"},
                    set_case{.name = "carriage_return_and_newline_at_the_end",
                             .directory = "MUSIC",
                             .path = "{home}/a\r\n",
                             .notices = {broken},
                             .line = "XDG_MUSIC_DIR=\"$HOME/a\r\n\"\n"},
                    set_case{.name = "dollar_and_newline",
                             .directory = "MUSIC",
                             .path = "/srv/$a\nb",
                             .notices = {escaped, broken},
                             .line = "XDG_MUSIC_DIR=\"/srv/\\$a\nb\"\n"},
                    set_case{.name = "tab",
                             .directory = "MUSIC",
                             .path = "/srv/a\tb",
                             .line = "XDG_MUSIC_DIR=\"/srv/a\tb\"\n"}),
    case_name{});

// Nothing stored, nothing said: the list cannot be written through a file.
TEST(SetOperation, PathThatCannotBeStoredSaysNothingOfHowItReads) {
    sandbox_home sandbox;
    testing_support::write_file(sandbox.dir / "file", "");
    sandbox.extra_environment = {"XDG_CONFIG_HOME=" + sandbox.dir / "file/config"};
    auto result = sandbox.run({"--set", "MUSIC", "/srv/$USER\nx"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err.find("backslash"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("carriage"), std::string::npos) << result.err;
}

TEST(SetOperation, ReplacesInPlaceOrAppendsAndKeepsEverythingElse) {
    sandbox_home sandbox;
    sandbox.write_list(
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "# a comment the rewrite keeps\n"
        "XDG_MUSIC_DIR=\"/srv/music\"\n"
        "XDG_DESKTOP_DIR=\"$HOME/Second\"\n");
    testing_support::write_file(sandbox.system_config + "/homeplaces.conf", "enabled=False\n");
    ASSERT_EQ(sandbox.run({"--set", "DESKTOP", "/d"}).exit_status, 0);
    // Values are taken whatever they look like: "--help" is a path here.
    ASSERT_EQ(sandbox.run({"--set", "x_9", "/--help"}).exit_status, 0);
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              std::string(updater::list_file_header) +
                  "XDG_DESKTOP_DIR=\"/d\"\n"
                  "# a comment the rewrite keeps\n"
                  "XDG_MUSIC_DIR=\"/srv/music\"\n"
                  "# not read, XDG_DESKTOP_DIR is given above: XDG_DESKTOP_DIR=\"$HOME/Second\"\n"
                  "XDG_x_9_DIR=\"/--help\"\n");
    // A later option overrides an earlier one.
    ASSERT_EQ(sandbox.run({"--set", "A", "/1", "--set", "B", "/2"}).exit_status, 0);
    auto list = testing_support::read_file(sandbox.list_path());
    EXPECT_TRUE(list->ends_with("XDG_B_DIR=\"/2\"\n")) << *list;
    EXPECT_EQ(list->find("XDG_A_DIR"), std::string::npos);
    // The defaults file is not needed and no locale file is written.
    EXPECT_FALSE(testing_support::exists(sandbox.config("homeplaces.locale")));
}

TEST(SetOperation, PathTheListCannotGiveBackIsRefused) {
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    const std::string before = *read_file(sandbox.list_path());
    // After a newline, a line that reads as a comment or an assignment on its own.
    const std::string refused[] = {
        "/srv/x\n#y",
        "/srv/x\n  # y",
        "/srv/x\n\t#",
        "/srv/x\nXDG_A_DIR=y",
        "/srv/x\nXDG_A_DIR y",
        "/a\nb\n#c\nd",
        // The same after a carriage return, which some readers take for a line's end.
        "/srv/x\rXDG_A_DIR=y",
        "/srv/x\r#y",
        "/srv/x\r\n\t#y",
        "/x\r\n\r#/home/x",
    };
    for (const std::string& path : refused) {
        auto result = run_bounded(sandbox, {"--set", "MUSIC", path});
        EXPECT_EQ(result.exit_status, 1) << path;
        EXPECT_EQ(result.out,
                  "directory value has a line that would read as a comment or "
                  "another assignment (was " +
                      path + ")\n");
        EXPECT_EQ(read_file(sandbox.list_path()), before);
    }
}

TEST(SetOperation, EveryAcceptedPathReadsBackAndSourcesExactly) {
    sandbox_home sandbox;
    const std::string& h = sandbox.home;
    const std::string accepted[] = {
        "/srv/x\ny#",   "/srv/x\nXDG_A_DIR", "/srv/x\nXDG_", "/srv/x\n\n",      "/srv/x\n\"",
        "/srv/x\n\\#y", "/s\n$HOME/#",       h + "/a\nb",    "/x\r\n\rb" + h,   "/e\\\n\\",
        "/q\"\n\"q",    "/t\n\tXDG_",        "/srv/#x",      "/srv/x\n`#`\n$y",
    };
    std::string script = ". \"$1\" && printf '%s\\0'";
    for (std::size_t i = 0; i < std::size(accepted); ++i) {
        // Appended, not concatenated: g++ 12 warns falsely on "P" + std::to_string(i) here.
        std::string name = "P";
        name += std::to_string(i);
        auto result = run_bounded(sandbox, {"--set", name, accepted[i]});
        ASSERT_EQ(result.exit_status, 0) << accepted[i] << ": " << result.out << result.err;
        script += " \"$XDG_" + name + "_DIR\"";
    }
    updater::assignment_list list = list_of_text(*read_file(sandbox.list_path()));
    ASSERT_EQ(list.size(), std::size(accepted));
    std::string expected;
    for (std::size_t i = 0; i < std::size(accepted); ++i) {
        std::string stored =
            accepted[i].starts_with(h + "/") ? accepted[i].substr(h.size() + 1) : accepted[i];
        EXPECT_EQ(list[i].path, stored) << accepted[i];
        expected += accepted[i] + '\0';
    }
    run_request request;
    request.program = "/bin/sh";
    request.arguments = {"-c", script, "sh", sandbox.list_path()};
    request.environment = testing_support::minimal_environment({"HOME=" + h});
    auto result = testing_support::run(request);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
}

}  // namespace
