// SPDX-License-Identifier: MIT
// xdg-homeplaces-dir: one name looked up in the user's list, or every name listed, read as the
// updater reads it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "bounded_run.h"
#include "common/child_setup.h"
#include "common/privileges.h"
#include "concurrent_runs.h"

#include "formats/list_syntax.h"
#include "sandbox_home.h"

namespace {

using updater_testing::sandbox_home;
using namespace std::string_literals;

// One list and one name to look up. The program is expected to succeed in all of these cases,
// including those where the name is not found.
struct query_case {
    const char* what;
    std::optional<std::string> list_lines;  // absent: no list file
    std::string name;
    // Empty both when the entry is the home itself and when the lookup falls back to the home, as
    // the output is the same.
    std::string printed_below_home;  // appended to the home directory
};

// The leniency case has leading blanks, a blank in place of `=` and a comment after the value, and
// its backslashes are removed: `\"Best\" \$ongs` in the list is printed as `"Best" $ongs`. An
// unquoted or relative value is another matter: `Music` without `$HOME/` or a leading slash makes
// the line count as absent, so the home is printed.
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

// Every case gets a new sandbox, so no list carries over to a case that expects none.
TEST(DirQuery, PrintsTheListsPathOrTheHome) {
    for (const query_case& c : query_cases) {
        sandbox_home sandbox;
        // The sandbox is pointed at the query program here; every test in this group has to do
        // this before its first run.
        sandbox.program = updater_testing::dir_query_program;
        if (c.list_lines)
            sandbox.write_list(*c.list_lines);
        auto result = sandbox.run({c.name});
        EXPECT_EQ(result.exit_status, 0) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, sandbox.home + c.printed_below_home + "\n") << c.what;
        EXPECT_EQ(result.err, "") << c.what;
    }
}

struct listing_case {
    const char* what;
    std::optional<std::string> list_lines;  // absent: no list file
    bool null_ends;
    std::string printed;  // each '~' stands for the home directory
};

// Each name once, with its first entry's path, in list order; what the reader ignores is left out.
const std::vector<listing_case> listing_cases = {
    {"no list", std::nullopt, false, ""},
    {"an empty list", "", false, ""},
    {"list order, first of each name",
     "XDG_VIDEOS_DIR=\"$HOME/Filme\"\nXDG_MUSIC_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/D\"\n"
     "XDG_MUSIC_DIR=\"$HOME/B\"\nXDG_VIDEOS_DIR=\"/elsewhere\"\n",
     false, "VIDEOS\t~/Filme\nMUSIC\t~/A\nDESKTOP\t~/D\n"},
    {"home-relative, the home itself and absolute",
     "XDG_DOCUMENTS_DIR=\"$HOME/Papers/2027\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n"
     "XDG_PUBLICSHARE_DIR=\"$HOME\"\nXDG_DOWNLOAD_DIR=\"/data/dl\"\n",
     false, "DOCUMENTS\t~/Papers/2027\nDESKTOP\t~\nPUBLICSHARE\t~\nDOWNLOAD\t/data/dl\n"},
    {"escapes and reader leniency",
     "# a comment\n"
     "  XDG_MUSIC_DIR \"$HOME/My \\\"Best\\\" \\$ongs\" # mine\n"
     "XDG_PICTURES_DIR=\"Pics\"\n"
     "XDG_A_DIR_DIR=\"/a\\\\b\\`c\"\n",
     false, "MUSIC\t~/My \"Best\" $ongs\nA_DIR\t/a\\b`c\n"},
    {"NUL ends", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"/data/dl\"\n", true,
     "DESKTOP\0~/Desktop\0DOWNLOAD\0/data/dl\0"s},
    {"a tab and a newline in paths under NUL ends",
     "XDG_NOTES_DIR=\"$HOME/a\tb\"\nXDG_MUSIC_DIR=\"$HOME/first\nsecond\"\nXDG_NOTES_DIR=\"/x\"\n",
     true, "NOTES\0~/a\tb\0MUSIC\0~/first\nsecond\0"s},
};

std::string with_home(std::string text, const std::string& home) {
    for (std::size_t at = text.find('~'); at != std::string::npos; at = text.find('~', at))
        text.replace(at, 1, home);
    return text;
}

TEST(DirQuery, AllListsEveryNameOnceWithItsPath) {
    for (const listing_case& c : listing_cases) {
        SCOPED_TRACE(c.what);
        sandbox_home sandbox;
        sandbox.program = updater_testing::dir_query_program;
        if (c.list_lines)
            sandbox.write_list(*c.list_lines);
        std::vector<std::string> arguments = {"--all"};
        if (c.null_ends)
            arguments.emplace_back("--null");
        auto result = sandbox.run(arguments);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out, with_home(c.printed, sandbox.home));
        EXPECT_EQ(result.err, "");
    }
}

// A list the updater wrote itself, paths with a tab and a newline included, reads back whole.
TEST(DirQuery, AllWithNullEndsReadsBackWhatTheUpdaterWrote) {
    sandbox_home sandbox;
    const std::string odd = sandbox.home + "/tab\there/new\nline $`\"\\";
    testing_support::make_directories(odd);
    auto set = sandbox.run({"--set", "DOWNLOAD", odd});
    ASSERT_EQ(set.exit_status, 0) << set.err;
    sandbox.program = updater_testing::dir_query_program;
    auto result = sandbox.run({"--all", "--null"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, std::string("DOWNLOAD") + '\0' + odd + '\0');
}

TEST(DirQuery, AbsolutePathIsPrintedAsItIs) {
    sandbox_home sandbox;
    sandbox.program = updater_testing::dir_query_program;
    sandbox.write_list("XDG_DOWNLOAD_DIR=\"/data/dl\"\n");
    EXPECT_EQ(sandbox.run({"DOWNLOAD"}).out, "/data/dl\n");
}

// Both places hold a list with a different path, so the output shows which one was read.
TEST(DirQuery, ListComesFromXdgConfigHome) {
    sandbox_home sandbox;
    sandbox.program = updater_testing::dir_query_program;
    sandbox.write_list("XDG_DESKTOP_DIR=\"$HOME/Ignored\"\n");
    std::string config_home = sandbox.dir / "elsewhere";
    testing_support::write_file(config_home + "/homeplaces.dirs",
                                "XDG_DESKTOP_DIR=\"$HOME/Chosen\"\n");
    // Has to be added before the run, whose environment is built from it.
    sandbox.extra_environment.push_back("XDG_CONFIG_HOME=" + config_home);
    EXPECT_EQ(sandbox.run({"DESKTOP"}).out, sandbox.home + "/Chosen\n");
}

TEST(DirQuery, AnythingButOneNameOrAListingGetsTheUsageLine) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {"DESKTOP", "MUSIC"},
                                               {"--all", "DESKTOP"},
                                               {"--all", "--null", "--null"},
                                               {"--null", "--all"},
                                               {"DESKTOP", "--null"}}) {
        sandbox_home sandbox;
        sandbox.program = updater_testing::dir_query_program;
        sandbox.write_list("XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
        auto result = sandbox.run(arguments);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Usage: xdg-homeplaces-dir NAME | --all [--null]\n");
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
        {"--help", "Usage: xdg-homeplaces-dir NAME | --all [--null]\n"},
        {"--version", "xdg-homeplaces-dir (brindle) " PROJECT_VERSION
                      "\nCopyright (C) 2026-2027 the brindle developers\n"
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

// The defaults name two directories, and the home must still be empty afterwards: the query
// neither creates them nor starts a list.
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
        for (const char* asked : {"DESKTOP", "--all"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + asked);
            sandbox_home sandbox;
            sandbox.program = updater_testing::dir_query_program;
            testing_support::make_directories(sandbox.config(""));
            c.make(sandbox);
            auto result = updater_testing::run_bounded(sandbox, {asked});
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "xdg-homeplaces-dir: Can't read " + sandbox.list_path() + ": " +
                                      c.error + "\n");
        }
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

// Lost at the end of one path, or halfway through a listing longer than stdio's buffer.
TEST(DirQuery, LostOutputFailsWithAMessage) {
    std::string long_list;
    for (int i = 0; i < 2000; ++i)
        long_list +=
            "XDG_N" + std::to_string(i) + "_DIR=\"$HOME/directory " + std::to_string(i) + "\"\n";
    for (const char* asked : {"DESKTOP", "--all"}) {
        SCOPED_TRACE(asked);
        sandbox_home sandbox;
        sandbox.program = updater_testing::dir_query_program;
        sandbox.write_list(long_list);
        testing_support::run_request request;
        request.arguments = {asked};
        request.in_child = [] { testing_support::redirect_to_dev_full(1); };
        auto result = sandbox.run_request(request);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "xdg-homeplaces-dir: write error: No space left on device\n");
    }
}

// A list far longer than the blocks it is read in, with paths over several lines, one whose
// closing quote never comes, lines a block is larger than and repeated names at every offset:
// the query lists what the updater's reader reads from the same text.
TEST(DirQuery, LongListStreamsThroughAndReadsAsTheUpdaterReadsIt) {
    // Appended, not concatenated: g++ 12 warns falsely on "N" + std::to_string(i) here.
    auto numbered = [](const char* prefix, int number) {
        return std::string(prefix).append(std::to_string(number));
    };
    std::string lines;
    for (int i = 0; i < 6000; ++i) {
        const std::string name = numbered("N", i % 4500);
        switch (i % 7) {
            case 0:
                lines += updater::format_list_line(updater::dir_assignment{name, "a\nb\nc" + name});
                break;
            case 1:
                lines += numbered("# note ", i) + "\n";
                break;
            case 2:
                // Unclosed: its last line reads on its own.
                lines.append("XDG_").append(name).append("_DIR=\"$HOME/open\nXDG_U");
                lines.append(name).append("_DIR=\"/u\"\n");
                break;
            case 3:
                if (i % 1000 == 3)
                    lines += "XDG_" + name + "_DIR=\"/" + std::string(100000, 'l') + "\"\n";
                else
                    lines += "XDG_" + name + "_DIR=\"" + numbered("/p\\$", i) + "\"\n";
                break;
            default:
                lines += "XDG_" + name + "_DIR=\"" + numbered("$HOME/d", i) + "\"\n";
        }
    }
    sandbox_home sandbox;
    sandbox.write_list(lines);
    const updater::assignment_list list =
        updater_testing::list_of_text(std::string(updater::list_file_header) + lines);
    ASSERT_GT(list.size(), 4000U);
    std::string expected;
    for (updater::assignment_view entry : list) {
        std::string path(entry.path);
        if (path.empty())
            path = sandbox.home;
        else if (!path.starts_with('/'))
            path.insert(0, 1, '/').insert(0, sandbox.home);
        expected.append(entry.name).append(1, '\0').append(path).append(1, '\0');
    }
    sandbox.program = updater_testing::dir_query_program;
    auto all = sandbox.run({"--all", "--null"});
    ASSERT_EQ(all.exit_status, 0) << all.err;
    EXPECT_TRUE(all.out == expected) << "the listing differs from the reader's list";
    for (std::size_t i : {std::size_t{0}, list.size() / 2, list.size() - 1}) {
        auto one = sandbox.run({std::string(list[i].name)});
        ASSERT_EQ(one.exit_status, 0) << one.err;
        EXPECT_EQ(one.out.substr(0, one.out.size() - 1),
                  std::string(list[i].path).starts_with('/')
                      ? std::string(list[i].path)
                      : sandbox.home + "/" + std::string(list[i].path))
            << list[i].name;
    }
}

}  // namespace
