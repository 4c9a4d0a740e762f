// SPDX-License-Identifier: MIT
// Plain runs of the program: the home directory, the defaults, and what a run leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "common/named_cases.h"
#include "common/privileges.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "run_cases.h"
#include "sandbox_home.h"
#include "system_call_trace.h"

namespace {

using testing_support::case_name;
using updater_testing::directory_entries;
using updater_testing::run_case;
using updater_testing::RunCases;
using updater_testing::sandbox_home;

// Expected lists are built as this header followed by the assignment lines, and compared as whole
// files.
const std::string header(updater::list_file_header);

// A path near the system's limit, which a run that rewrites the list must keep.
std::string deep_path() {
    std::string deep;
    for (int i = 0; i < 19; ++i)
        deep += (i ? "/" : "") + std::string(200, 'a' + i);
    return deep;
}

const std::string deep = deep_path();

// A locale file there before the run, which a hard link beside it also names, and where its
// end lies when it is a link: a hard link keeps the old content, and a symbolic link keeps
// pointing at its end, which is the file replaced; no temporary is left beside either.
void make_linked_locale_file(const sandbox_home& sandbox, const std::string& end) {
    testing_support::make_directories(sandbox.config(""), 0700);
    testing_support::write_file(end, "xx_XX", 0640);
    if (end != sandbox.config("homeplaces.locale")) {
        ASSERT_EQ(0, symlink(end.c_str(), sandbox.config("homeplaces.locale").c_str()));
    }
    ASSERT_EQ(0, link(end.c_str(), (sandbox.home + "/kept").c_str()));
}

void expect_locale_file_replaced(const sandbox_home& sandbox, const std::string& end) {
    EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), "C");
    EXPECT_EQ(testing_support::read_file(sandbox.home + "/kept"), "xx_XX");
    EXPECT_EQ(testing_support::file_mode(end), 0640);
    std::vector<std::string> beside = {".homeplaces.dirs.lock", "homeplaces.dirs",
                                       "homeplaces.locale"};
    EXPECT_EQ(directory_entries(sandbox.config("")), beside);
}

const char* const desktop_line = "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";

const run_case run_cases[] = {
    {.name = "fresh_account_gets_directories_list_and_locale_file",
     .defaults = "DESKTOP=Desktop\nDOWNLOAD=Downloads\nDOCUMENTS=Documents//Work\n",
     .list_after = "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                   "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Documents/Work\"\n",
     .then =
         [](sandbox_home& sandbox) {
             EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), "C");
             EXPECT_EQ(testing_support::file_mode(sandbox.list_path()), 0600);
             EXPECT_EQ(testing_support::file_mode(sandbox.home + "/.config"), 0700);
             EXPECT_EQ(directory_entries(sandbox.home),
                       (std::vector<std::string>{".config", "Desktop", "Documents", "Downloads"}));
             EXPECT_EQ(directory_entries(sandbox.config("")),
                       (std::vector<std::string>{".homeplaces.dirs.lock", "homeplaces.dirs",
                                                 "homeplaces.locale"}));
             // The password entry wins over HOME.
             EXPECT_TRUE(directory_entries(sandbox.decoy_home).empty());

             // At the next login nothing has changed: nothing is written.
             testing_support::write_file(sandbox.list_path(),
                                         *testing_support::read_file(sandbox.list_path()) +
                                             "# kept only if not rewritten\n");
             std::remove(sandbox.config("homeplaces.locale").c_str());
             auto result = sandbox.run({});
             EXPECT_EQ(result.exit_status, 0);
             EXPECT_EQ(result.out, "");
             EXPECT_EQ(result.err, "");
             EXPECT_TRUE(testing_support::read_file(sandbox.list_path())->ends_with("rewritten\n"));
             EXPECT_FALSE(testing_support::exists(sandbox.config("homeplaces.locale")));
         }},
    {.name = "removed_directory_is_reassigned_to_the_home_once",
     .defaults = "MUSIC=Music\nDESKTOP=Desktop\n",
     .list = "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n",
     .prepare =
         [](sandbox_home& sandbox) {
             testing_support::make_directories(sandbox.home + "/Desktop");
         },
     .err = "{home}/Music was removed, reassigning MUSIC to homedir\n",
     .list_after = "XDG_MUSIC_DIR=\"$HOME/\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n",
     .then =
         [](sandbox_home& sandbox) {
             EXPECT_FALSE(testing_support::exists(sandbox.home + "/Music"));
             // The list was not empty: no locale file.
             EXPECT_FALSE(testing_support::exists(sandbox.config("homeplaces.locale")));
             auto result = sandbox.run({});
             EXPECT_EQ(result.exit_status, 0);
             EXPECT_EQ(result.out, "");
             EXPECT_EQ(result.err, "");
         }},
    {.name = "default_named_like_shell_code_is_never_written",
     .defaults = "X$(touch${IFS}ran)Y=Run\nDESKTOP=Desktop\n",
     .err = "Invalid name in homeplaces.defaults: X$(touch${IFS}ran)Y\n",
     .list_after = desktop_line,
     .then =
         [](sandbox_home& sandbox) {
             EXPECT_EQ(directory_entries(sandbox.home),
                       (std::vector<std::string>{".config", "Desktop"}));
         }},
    {.name = "long_list_line_keeps_its_path",
     .defaults = "DEEP=Deep\nMUSIC=Music\n",
     .list = "XDG_DEEP_DIR=\"$HOME/" + deep + "\"\n",
     .prepare =
         [](sandbox_home& sandbox) {
             testing_support::make_directories(sandbox.home + "/" + deep);
         },
     .list_after = "XDG_DEEP_DIR=\"$HOME/" + deep + "\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"},
    {.name = "disabled_setting_stops_before_anything_is_read",
     .defaults = "DESKTOP=Desktop\n",
     .prepare =
         [](sandbox_home& sandbox) {
             testing_support::write_file(sandbox.system_config + "/homeplaces.conf",
                                         "enabled=True\n");
             testing_support::write_file(sandbox.config("homeplaces.conf"), "enabled=False\n");
         },
     .then =
         [](sandbox_home& sandbox) {
             EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
             EXPECT_EQ(directory_entries(sandbox.config("")),
                       std::vector<std::string>{"homeplaces.conf"});
         }},
    {.name = "missing_defaults_end_the_run", .status = 1, .err = "No default user directories\n"},
    // Only a user for whom permission bits count can be refused the file; a later copy is
    // not tried.
    {.name = "unreadable_defaults_end_the_run",
     .defaults = "MUSIC=Music\n",
     .prepare =
         [](sandbox_home& sandbox) {
             testing_support::write_file(sandbox.config("homeplaces.defaults"), "DESKTOP=Desktop\n",
                                         0000);
             chmod(sandbox.home.c_str(), 0755);
             chmod((sandbox.home + "/.config").c_str(), 0755);
         },
     .unprivileged = true,
     .status = 1,
     .err = "Can't open {config}homeplaces.defaults\n",
     .then =
         [](sandbox_home& sandbox) {
             EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
         }},
    // A home owned by root is closed to the unprivileged user. Without a configuration
    // directory of its own, no lock and no list can be made there: the run changes nothing.
    {.name = "uncreatable_directory_is_reported_and_the_run_succeeds",
     .defaults = "DESKTOP=Desktop\n",
     .prepare = [](sandbox_home& sandbox) { chmod(sandbox.home.c_str(), 0755); },
     .unprivileged = true,
     .status = 1,
     .err = "Can't save homeplaces.dirs, failed to create directory\n",
     .then =
         [](sandbox_home& sandbox) {
             EXPECT_TRUE(directory_entries(sandbox.home).empty());
             testing_support::make_directories(sandbox.config(""));
             ASSERT_EQ(0, chown(sandbox.config("").c_str(), testing_support::unprivileged_id,
                                testing_support::unprivileged_id));
             auto result = sandbox.run_unprivileged({});
             EXPECT_EQ(result.exit_status, 0);
             EXPECT_EQ(result.err, "Can't create dir " + sandbox.home + "/Desktop\n");
             EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
         }},
    {.name = "locale_file_in_place_is_replaced_as_the_list_is",
     .defaults = "DESKTOP=Desktop\n",
     .prepare =
         [](sandbox_home& sandbox) {
             make_linked_locale_file(sandbox, sandbox.config("homeplaces.locale"));
         },
     .then =
         [](sandbox_home& sandbox) {
             expect_locale_file_replaced(sandbox, sandbox.config("homeplaces.locale"));
         }},
    {.name = "linked_locale_file_is_replaced_at_its_end",
     .defaults = "DESKTOP=Desktop\n",
     .prepare =
         [](sandbox_home& sandbox) {
             make_linked_locale_file(sandbox, sandbox.home + "/dotfiles/locale");
         },
     .then =
         [](sandbox_home& sandbox) {
             expect_locale_file_replaced(sandbox, sandbox.home + "/dotfiles/locale");
             EXPECT_EQ(directory_entries(sandbox.home + "/dotfiles"),
                       std::vector<std::string>{"locale"});
         }},
    // A directory cannot be opened for writing; /dev/full takes the open but not the data.
    {.name = "locale_file_that_is_a_directory_is_reported_but_the_run_succeeds",
     .defaults = "DESKTOP=Desktop\n",
     .prepare =
         [](sandbox_home& sandbox) {
             testing_support::make_directories(sandbox.config("homeplaces.locale"));
         },
     .err = "Can't save homeplaces.locale\n",
     .list_after = desktop_line},
    {.name = "locale_file_on_a_full_device_is_reported_but_the_run_succeeds",
     .defaults = "DESKTOP=Desktop\n",
     .prepare =
         [](sandbox_home& sandbox) {
             testing_support::make_directories(sandbox.home + "/.config", 0700);
             ASSERT_EQ(0, symlink("/dev/full", sandbox.config("homeplaces.locale").c_str()));
         },
     .err = "Can't save homeplaces.locale\n",
     .list_after = desktop_line},
};

INSTANTIATE_TEST_SUITE_P(PlainRun, RunCases, testing::ValuesIn(run_cases), case_name{});

TEST(PlainRun, PreviewShowsTheListTheRunWrites) {
    sandbox_home sandbox;
    // A name twice, and a directory the run makes that a later entry lies in.
    sandbox.write_defaults("DESKTOP=Desktop\nDOCS=Docs/Work\nDESKTOP=Desktop\nWORK=W\n");
    sandbox.write_list("XDG_MUSIC_DIR=\"/srv/music\"\nXDG_WORK_DIR=\"$HOME/Docs\"\n");
    std::string preview = sandbox.dir / "preview";
    auto previewed = sandbox.run({"--dummy-output", preview});
    ASSERT_EQ(previewed.exit_status, 0) << previewed.err;
    EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
    auto real = sandbox.run({});
    ASSERT_EQ(real.exit_status, 0) << real.err;
    EXPECT_EQ(testing_support::read_file(preview), testing_support::read_file(sandbox.list_path()));
    EXPECT_EQ(previewed.out, real.out);
    EXPECT_EQ(previewed.err, real.err);
    EXPECT_EQ(testing_support::read_file(preview),
              header +
                  "XDG_MUSIC_DIR=\"/srv/music\"\nXDG_WORK_DIR=\"$HOME/Docs\"\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCS_DIR=\"$HOME/Docs/Work\"\n");
}

// A file the run opens would take the lowest free descriptor, and with it the messages meant
// for a closed standard stream.
TEST(PlainRun, ClosedStandardStreamsTakeNoFileTheRunOpens) {
    const std::vector<int> closed_sets[] = {{1, 2}, {0, 1, 2}, {1}, {2}, {0}};
    for (const std::vector<int>& closed : closed_sets) {
        std::string shown;
        for (int descriptor : closed)
            shown += std::to_string(descriptor);
        SCOPED_TRACE("closed: " + shown);
        sandbox_home sandbox;
        sandbox.write_defaults("MUSIC=Music\nDESKTOP=Desktop\n");
        sandbox.write_list("XDG_MUSIC_DIR=\"$HOME/Music\"\n");
        testing_support::run_request request;
        request.in_child = [&closed] {
            for (int descriptor : closed)
                close(descriptor);
        };
        auto result = sandbox.run_request(request);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
                  header + "XDG_MUSIC_DIR=\"$HOME/\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
        EXPECT_EQ(testing_support::read_file(sandbox.config(".homeplaces.dirs.lock")), "");
        EXPECT_EQ(directory_entries(sandbox.config("")),
                  (std::vector<std::string>{".homeplaces.dirs.lock", "homeplaces.dirs"}));

        // The query still tells a lost standard output from a written one.
        sandbox.program = updater_testing::dir_query_program;
        request.arguments = {"MUSIC"};
        result = sandbox.run_request(request);
        auto is_closed = [&closed](int descriptor) {
            return std::find(closed.begin(), closed.end(), descriptor) != closed.end();
        };
        EXPECT_EQ(result.exit_status, is_closed(1) ? 1 : 0);
        const bool told = is_closed(1) && !is_closed(2);
        EXPECT_EQ(result.err, told ? "xdg-homeplaces-dir: write error: Bad file descriptor\n" : "");
    }
}

// No password entry and no HOME, with defaults that need no home: one message, and nothing read
// or written even where no path would have needed the home.
void without_a_home(sandbox_home& sandbox) {
    sandbox.password_entry = false;
    sandbox.home_variable.reset();
    std::string config_home = sandbox.dir / "config";
    testing_support::write_file(config_home + "/homeplaces.defaults", "MUSIC=/srv/music\n");
    sandbox.extra_environment = {"XDG_CONFIG_HOME=" + config_home};
}

void expect_nothing_but_the_defaults(sandbox_home& sandbox) {
    EXPECT_EQ(directory_entries(sandbox.dir / "config"),
              std::vector<std::string>{"homeplaces.defaults"});
}

const char* const no_home = "Can't find the home directory: no password entry and no HOME\n";

const run_case home_cases[] = {
    {.name = "environment_is_the_fallback",
     .defaults = "DESKTOP=Desktop\n",
     .prepare = [](sandbox_home& sandbox) { sandbox.password_entry = false; },
     .then =
         [](sandbox_home& sandbox) {
             EXPECT_TRUE(testing_support::is_directory(sandbox.decoy_home + "/Desktop"));
             EXPECT_TRUE(testing_support::exists(sandbox.decoy_home + "/.config/homeplaces.dirs"));
             EXPECT_TRUE(directory_entries(sandbox.home).empty());
         }},
    {.name = "no_home_stops_a_login",
     .defaults = "DESKTOP=Desktop\n",
     .prepare = without_a_home,
     .status = 1,
     .err = no_home,
     .then = expect_nothing_but_the_defaults},
    {.name = "no_home_stops_a_set",
     .defaults = "DESKTOP=Desktop\n",
     .prepare = without_a_home,
     .arguments = {"--set", "MUSIC", "/m"},
     .status = 1,
     .err = no_home,
     .then = expect_nothing_but_the_defaults},
    // The query says whose message it is, as it does for its other failures.
    {.name = "no_home_stops_the_query",
     .defaults = "DESKTOP=Desktop\n",
     .prepare =
         [](sandbox_home& sandbox) {
             without_a_home(sandbox);
             sandbox.program = updater_testing::dir_query_program;
         },
     .arguments = {"DESKTOP"},
     .status = 1,
     .err = std::string("xdg-homeplaces-dir: ") + no_home},
    // With an empty home every absolute path begins with it: "/d" becomes "d".
    {.name = "empty_password_field_is_a_home_and_wins_over_home",
     .prepare =
         [](sandbox_home& sandbox) {
             sandbox.home = "";
             sandbox.extra_environment = {"XDG_CONFIG_HOME=" + sandbox.dir / "config"};
         },
     .arguments = {"--set", "DESKTOP", "/d"},
     .then =
         [](sandbox_home& sandbox) {
             EXPECT_TRUE(testing_support::read_file(sandbox.dir / "config/homeplaces.dirs")
                             ->ends_with("XDG_DESKTOP_DIR=\"$HOME/d\"\n"));
         }},
};

INSTANTIATE_TEST_SUITE_P(HomeDirectory, RunCases, testing::ValuesIn(home_cases), case_name{});

// A share that no longer answers would hold up every login: an entry outside the home, its
// ".." taken as text, is kept as it is, there or not, without the run looking at it at all.
TEST(PlainRun, EntryOutsideTheHomeIsNeverLookedAt) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"--rename"}}) {
        SCOPED_TRACE(arguments.empty() ? "a login" : arguments[0]);
        sandbox_home sandbox;
        sandbox.write_defaults("MUSIC=Music\nVIDEOS=Videos\nPICTURES=Pictures\n");
        const std::string share = sandbox.dir / "gone-share/Music";
        const std::string lines = "XDG_MUSIC_DIR=\"" + share +
                                  "\"\nXDG_VIDEOS_DIR=\"$HOME/../gone-disk/Videos\"\n"
                                  "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
        sandbox.write_list(lines);
        testing_support::make_directories(sandbox.home + "/Pictures");
        const std::string trace = sandbox.dir / "trace";
        testing_support::run_request request;
        request.program = "/usr/bin/strace";
        request.arguments = {"-f", "-qq", "-o", trace, "-e", "trace=%file", sandbox.program};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = sandbox.traced_environment();
        auto result = testing_support::run(request);
        if (result.exit_status != 0 && result.err.find("ptrace") != std::string::npos)
            GTEST_SKIP() << "strace cannot trace here: " << result.err;
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        for (const updater_testing::traced_call& call : updater_testing::read_trace(trace)) {
            EXPECT_EQ(call.arguments.find("gone-"), std::string::npos)
                << call.name << "(" << call.arguments << ")";
        }
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()), header + lines);
    }
}

}  // namespace
