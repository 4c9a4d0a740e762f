// SPDX-License-Identifier: MIT
// The command line and --set, run as the real program in a sandboxed home.
#include <gtest/gtest.h>

#include "concurrent_runs.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "sandbox_home.h"

namespace {

using testing_support::read_file;
using testing_support::run_request;
using updater_testing::list_of_text;
using updater_testing::run_bounded;
using updater_testing::sandbox_home;

const std::string usage =
    "Usage: xdg-homeplaces-update [--force] [--dummy-output <path>] [--set DIR path]\n"
    "       xdg-homeplaces-update --rename [--dummy-output <path>]\n";
const std::string version = "xdg-homeplaces-update (brindle) " PROJECT_VERSION
                            "\nCopyright (C) 2026 the brindle developers\n"
                            "License: MIT <https://opensource.org/licenses/MIT>\n";

TEST(CommandLine, StoppingArgumentsAndTheirOutput) {
    struct row {
        std::vector<std::string> arguments;
        int status;
        std::string out;
    } rows[] = {
        {{"--help"}, 0, usage},
        {{"--force", "--help", "--bogus"}, 0, usage},
        {{"--bogus", "--help"}, 1, "Invalid argument --bogus\n"},
        {{"--version"}, 0, version},
        {{"--force", "--version", "--help"}, 0, version},
        {{"--bogus", "--version"}, 1, "Invalid argument --bogus\n"},
        {{"--set", "--version", "/x"},
         1,
         "directory name must be letters, digits and '_' only (was --version)\n"},
        {{"-h"}, 1, "Invalid argument -h\n"},
        {{"--force=yes"}, 1, "Invalid argument --force=yes\n"},
        {{"--dummy-output"}, 1, "Invalid argument --dummy-output\n"},
        {{"--set", "DESKTOP"}, 1, "Invalid argument --set\n"},
        {{"--set", "DESKTOP", "Desktop"},
         1,
         "directory value must be absolute path (was Desktop)\n"},
        {{"--set", "DESKTOP", "", "--help"}, 1, "directory value must be absolute path (was )\n"},
        {{""}, 1, "Invalid argument \n"},
        // A name outside letters, digits and '_' would be shell code in the sourced list.
        {{"--set", "--force", "/x"},
         1,
         "directory name must be letters, digits and '_' only (was --force)\n"},
        {{"--set", "X=$(touch owned)", "/x"},
         1,
         "directory name must be letters, digits and '_' only (was X=$(touch owned))\n"},
        {{"--set", "", "/x"}, 1, "directory name must be letters, digits and '_' only (was )\n"},
        {{"--set", "DESKTOP-2", "/x"},
         1,
         "directory name must be letters, digits and '_' only (was DESKTOP-2)\n"},
    };
    sandbox_home sandbox;
    for (const row& r : rows) {
        auto result = sandbox.run(r.arguments);
        EXPECT_EQ(result.exit_status, r.status) << r.arguments[0];
        EXPECT_EQ(result.out, r.out) << r.arguments[0];
        EXPECT_EQ(result.err, "") << r.arguments[0];
    }
    // None of them read or wrote anything.
    EXPECT_TRUE(updater_testing::directory_entries(sandbox.home).empty());
}

TEST(SetOperation, StoresPathsBelowTheHomeRelativeToIt) {
    sandbox_home sandbox;
    const std::string& h = sandbox.home;
    struct row {
        std::string path;
        std::string line;
    } rows[] = {
        {h + "/Work/Desk", "XDG_DESKTOP_DIR=\"$HOME/Work/Desk\"\n"},
        {h, "XDG_DESKTOP_DIR=\"$HOME/\"\n"},
        {h + "/", "XDG_DESKTOP_DIR=\"$HOME/\"\n"},
        {h + "a/x", "XDG_DESKTOP_DIR=\"" + h + "a/x\"\n"},
        {"/srv/desk", "XDG_DESKTOP_DIR=\"/srv/desk\"\n"},
    };
    for (const row& r : rows) {
        auto result = sandbox.run({"--set", "DESKTOP", r.path});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out + result.err, "");
        auto list = testing_support::read_file(sandbox.list_path());
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->ends_with("# \n" + r.line)) << *list;
    }
    // --set neither tests nor creates the directory.
    EXPECT_FALSE(testing_support::exists(h + "/Work"));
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

// Shells unescape the list and programs that take the quoted text as it stands do not, and a
// reader that takes the list a line at a time, or breaks lines at a carriage return too, reads
// a path over several lines as another: a path that reads differently says so, once a kind.
TEST(SetOperation, PathThatSomeReadersReadDifferentlyIsStoredAndSaysSo) {
    sandbox_home sandbox;
    const std::string escaped =
        " is written with a backslash before each \", \\, $ and `; a program that reads the "
        "list without unescaping it shows those backslashes\n";
    const std::string broken =
        " holds a newline or a carriage return; a program that reads the list a line at a "
        "time, or takes a carriage return for a line's end, reads another path\n";
    struct row {
        std::string path;
        std::string line;
        std::vector<std::string> notices;
    } rows[] = {
        {"/srv/My \"Best\" Songs", "XDG_MUSIC_DIR=\"/srv/My \\\"Best\\\" Songs\"\n", {escaped}},
        {"/srv/a\\b", "XDG_MUSIC_DIR=\"/srv/a\\\\b\"\n", {escaped}},
        {"/srv/$USER", "XDG_MUSIC_DIR=\"/srv/\\$USER\"\n", {escaped}},
        {sandbox.home + "/`x`", "XDG_MUSIC_DIR=\"$HOME/\\`x\\`\"\n", {escaped}},
        {"/srv/it's 100% plain", "XDG_MUSIC_DIR=\"/srv/it's 100% plain\"\n", {}},
        {"/srv/a\nb", "XDG_MUSIC_DIR=\"/srv/a\nb\"\n", {broken}},
        {"/srv/a\rb", "XDG_MUSIC_DIR=\"/srv/a\rb\"\n", {broken}},
        {sandbox.home + "/a\r\n", "XDG_MUSIC_DIR=\"$HOME/a\r\n\"\n", {broken}},
        {"/srv/$a\nb", "XDG_MUSIC_DIR=\"/srv/\\$a\nb\"\n", {escaped, broken}},
        {"/srv/a\tb", "XDG_MUSIC_DIR=\"/srv/a\tb\"\n", {}},
    };
    for (const row& r : rows) {
        auto result = sandbox.run({"--set", "MUSIC", r.path});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        std::string notices;
        for (const std::string& notice : r.notices)
            notices += r.path + notice;
        EXPECT_EQ(result.err, notices) << r.path;
        auto list = testing_support::read_file(sandbox.list_path());
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->ends_with("# \n" + r.line)) << *list;
    }
    // Nothing stored, nothing said: the list cannot be written through a file.
    testing_support::write_file(sandbox.dir / "file", "");
    sandbox.extra_environment = {"XDG_CONFIG_HOME=" + sandbox.dir / "file/config"};
    auto result = sandbox.run({"--set", "MUSIC", "/srv/$USER\nx"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err.find("backslash"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("carriage"), std::string::npos) << result.err;
}

TEST(SetOperation, DummyOutputReadsTheUsualListAndWritesElsewhere) {
    sandbox_home sandbox;
    sandbox.write_list("XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    auto before = testing_support::read_file(sandbox.list_path());
    std::string dummy = sandbox.dir / "out/dirs";
    auto result = sandbox.run({"--dummy-output", dummy, "--set", "DESKTOP", "/d"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()), before);
    EXPECT_EQ(testing_support::read_file(dummy), *before + "XDG_DESKTOP_DIR=\"/d\"\n");
    EXPECT_EQ(testing_support::file_mode(sandbox.dir / "out"), 0700);
}

TEST(SetOperation, UnusableFilenameEncodingStopsEveryKindOfRun) {
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    testing_support::write_file(sandbox.config("homeplaces.conf"),
                                "filename_encoding=no-such-thing\n");
    for (const auto& arguments :
         {std::vector<std::string>{"--set", "DESKTOP", "/d"}, std::vector<std::string>{}}) {
        auto result = sandbox.run(arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "Can't convert from UTF-8 to NO-SUCH-THING\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(updater_testing::directory_entries(sandbox.config("")),
              std::vector<std::string>{"homeplaces.conf"});
    EXPECT_FALSE(testing_support::exists(sandbox.home + "/Desktop"));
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
