// SPDX-License-Identifier: MIT
// xdg-homeplaces-dir: one name looked up in the user's list, read as the updater reads it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "bounded_run.h"
#include "common/child_setup.h"
#include "common/privileges.h"

#include "sandbox_home.h"

namespace {

using updater_testing::sandbox_home;

struct query_case {
    const char* what;
    std::optional<std::string> list_lines;  // absent: no list file
    std::string name;
    std::string printed_below_home;  // appended to the home directory
};

const std::vector<query_case> query_cases = {
    {"no list", std::nullopt, "DESKTOP", ""},
    {"relative", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "DESKTOP", "/Schreibtisch"},
    {"the home itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", "DESKTOP", ""},
    {"name not in the list", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "MUSIC", ""},
    {"whole key not accepted", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "XDG_DESKTOP_DIR", ""},
    {"case matters", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "desktop", ""},
    {"first of two", "XDG_MUSIC_DIR=\"$HOME/A\"\nXDG_MUSIC_DIR=\"$HOME/B\"\n", "MUSIC", "/A"},
    {"escapes and reader leniency", "  XDG_MUSIC_DIR \"$HOME/My \\\"Best\\\" \\$ongs\" # mine\n",
     "MUSIC", "/My \"Best\" $ongs"},
    {"ignored line", "XDG_MUSIC_DIR=\"Music\"\n", "MUSIC", ""},
};

TEST(DirQuery, PrintsTheListsPathOrTheHome) {
    for (const query_case& c : query_cases) {
        sandbox_home sandbox;
        sandbox.program = updater_testing::dir_query_program;
        if (c.list_lines)
            sandbox.write_list(*c.list_lines);
        auto result = sandbox.run({c.name});
        EXPECT_EQ(result.exit_status, 0) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, sandbox.home + c.printed_below_home + "\n") << c.what;
        EXPECT_EQ(result.err, "") << c.what;
    }
}

TEST(DirQuery, AbsolutePathIsPrintedAsItIs) {
    sandbox_home sandbox;
    sandbox.program = updater_testing::dir_query_program;
    sandbox.write_list("XDG_DOWNLOAD_DIR=\"/data/dl\"\n");
    EXPECT_EQ(sandbox.run({"DOWNLOAD"}).out, "/data/dl\n");
}

TEST(DirQuery, ListComesFromXdgConfigHome) {
    sandbox_home sandbox;
    sandbox.program = updater_testing::dir_query_program;
    sandbox.write_list("XDG_DESKTOP_DIR=\"$HOME/Ignored\"\n");
    std::string config_home = sandbox.dir / "elsewhere";
    testing_support::write_file(config_home + "/homeplaces.dirs",
                                "XDG_DESKTOP_DIR=\"$HOME/Chosen\"\n");
    sandbox.extra_environment.push_back("XDG_CONFIG_HOME=" + config_home);
    EXPECT_EQ(sandbox.run({"DESKTOP"}).out, sandbox.home + "/Chosen\n");
}

TEST(DirQuery, AnythingButOneNameGetsTheUsageLine) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"DESKTOP", "MUSIC"}}) {
        sandbox_home sandbox;
        sandbox.program = updater_testing::dir_query_program;
        auto result = sandbox.run(arguments);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Usage: xdg-homeplaces-dir NAME\n");
    }
}

// No list name can begin with '-', so these two words answer for the program instead.
TEST(DirQuery, HelpAndVersionAnswerOnStandardOutput) {
    sandbox_home sandbox;
    sandbox.program = updater_testing::dir_query_program;
    // A list edited by hand may hold names that begin with '-'; only these two words are never
    // names.
    sandbox.write_list(
        "XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_-h_DIR=\"$HOME/dash\"\nXDG_--help_DIR=\"/x\"\n");
    struct row {
        const char* argument;
        std::string out;
    } rows[] = {
        {"--help", "Usage: xdg-homeplaces-dir NAME\n"},
        {"--version", "xdg-homeplaces-dir (brindle) " PROJECT_VERSION
                      "\nCopyright (C) 2026 the brindle developers\n"
                      "License: MIT <https://opensource.org/licenses/MIT>\n"},
        {"-h", sandbox.home + "/dash\n"},
        {"-x", sandbox.home + "\n"},
        // The whole key is just another name, which the list does not hold.
        {"XDG_DESKTOP_DIR", sandbox.home + "\n"},
    };
    for (const row& r : rows) {
        auto result = sandbox.run({r.argument});
        EXPECT_EQ(result.exit_status, 0) << r.argument;
        EXPECT_EQ(result.out, r.out) << r.argument;
        EXPECT_EQ(result.err, "") << r.argument;
    }
}

TEST(DirQuery, WritesNothingEvenWithDefaultsAndNoList) {
    sandbox_home sandbox;
    sandbox.program = updater_testing::dir_query_program;
    sandbox.write_defaults("DESKTOP=Desktop\nMUSIC=Music\n");
    auto result = sandbox.run({"DESKTOP"});
    EXPECT_EQ(result.out, sandbox.home + "\n");
    EXPECT_TRUE(updater_testing::directory_entries(sandbox.home).empty());
}

TEST(DirQuery, ListThatExistsButCannotBeReadFailsWithAMessage) {
    struct unreadable_case {
        const char* what;
        std::function<void(const sandbox_home&)> make;
        std::string error;
    };
    const unreadable_case cases[] = {
        {"a FIFO", [](const sandbox_home& s) { ASSERT_EQ(0, mkfifo(s.list_path().c_str(), 0600)); },
         "Invalid argument"},
        {"a directory",
         [](const sandbox_home& s) { testing_support::make_directories(s.list_path()); },
         "Is a directory"},
        {"a link to an endless device",
         [](const sandbox_home& s) { ASSERT_EQ(0, symlink("/dev/zero", s.list_path().c_str())); },
         "Invalid argument"},
    };
    for (const unreadable_case& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox_home sandbox;
        sandbox.program = updater_testing::dir_query_program;
        testing_support::make_directories(sandbox.config(""));
        c.make(sandbox);
        auto result = updater_testing::run_bounded(sandbox, {"DESKTOP"});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "xdg-homeplaces-dir: Can't read " + sandbox.list_path() + ": " + c.error + "\n");
    }
    if (!testing_support::running_as_root())
        return;
    // A list its owner may not read: permission bits count for the unprivileged user only.
    sandbox_home sandbox;
    sandbox.program = updater_testing::dir_query_program;
    sandbox.write_list("XDG_DESKTOP_DIR=\"/d\"\n");
    for (const std::string& path : {sandbox.config(""), sandbox.list_path()})
        ASSERT_EQ(0, chown(path.c_str(), testing_support::unprivileged_id,
                           testing_support::unprivileged_id));
    ASSERT_EQ(0, chmod(sandbox.list_path().c_str(), 0));
    auto result = sandbox.run_unprivileged({"DESKTOP"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              "xdg-homeplaces-dir: Can't read " + sandbox.list_path() + ": Permission denied\n");
}

TEST(DirQuery, LostOutputFailsWithAMessage) {
    sandbox_home sandbox;
    sandbox.program = updater_testing::dir_query_program;
    testing_support::run_request request;
    request.arguments = {"DESKTOP"};
    request.in_child = [] { testing_support::redirect_to_dev_full(1); };
    auto result = sandbox.run_request(request);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "xdg-homeplaces-dir: write error: No space left on device\n");
}

}  // namespace
