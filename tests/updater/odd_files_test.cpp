// SPDX-License-Identifier: MIT
// Configuration files that are not plain files: FIFOs, devices, directories and symbolic links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "bounded_run.h"
#include "common/named_cases.h"
#include "common/privileges.h"
#include "common/sanitizers.h"
#include "concurrent_runs.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "run_cases.h"
#include "sandbox_home.h"

namespace {

using testing_support::case_name;
using testing_support::read_file;
using testing_support::write_file;
using updater_testing::directory_entries;
using updater_testing::has_name;
using updater_testing::list_of_text;
using updater_testing::run_bounded;
using updater_testing::run_case;
using updater_testing::RunCases;
using updater_testing::sandbox_home;

namespace fs = std::filesystem;

// Shows a case by its name in the tests' listing.
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

// Held as a std::string so that whole expected files can be put together with '+'.
const std::string header(updater::list_file_header);

// What a path is, without following it: its type and, for a link, where it points.
std::string describe(const std::string& path) {
    std::error_code error;
    // The error-code form does not throw. A path that cannot be examined, and also a type not
    // tested below such as a device or socket, ends up as "missing".
    fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_symlink(status))
        return "link to " + fs::read_symlink(path, error).string();
    if (fs::is_fifo(status))
        return "fifo";
    if (fs::is_directory(status))
        return "directory";
    if (fs::is_regular_file(status))
        return "file";
    return "missing";
}

// The target is stored exactly as given; a relative one counts from the link's own directory, not
// from the working directory. symlink() neither creates parents nor replaces an existing entry, so
// the parent is made first and a leftover link fails the assertion.
void make_link(const std::string& target, const std::string& link) {
    testing_support::make_directories(fs::path(link).parent_path());
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str())) << link;
}

void make_fifo(const std::string& path) {
    testing_support::make_directories(fs::path(path).parent_path());
    ASSERT_EQ(0, mkfifo(path.c_str(), 0600)) << path;
}

// A list that is not a regular file, as `make` leaves it; the message may name the sandbox's
// paths as {home} and {config}.
struct odd_list_case {
    const char* name = "";
    std::function<void(const sandbox_home&)> make = {};
    std::string err = {};
};

const std::string not_regular =
    "Can't save homeplaces.dirs: {config}homeplaces.dirs is not a "
    "regular file\n";

class OddListCases : public testing::TestWithParam<odd_list_case> {};

TEST_P(OddListCases, AnythingButARegularFileIsLeftAloneAndNotReplaced) {
    const odd_list_case& c = GetParam();
    for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
        SCOPED_TRACE(updater_testing::run_kind(arguments));
        sandbox_home sandbox;
        sandbox.write_defaults("DESKTOP=Desktop\n");
        c.make(sandbox);
        std::string before = describe(sandbox.list_path());
        std::vector<std::string> entries = directory_entries(sandbox.config(""));

        auto result = run_bounded(sandbox, arguments);
        EXPECT_FALSE(result.signalled) << "signal " << result.signal;
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, updater_testing::in_sandbox(sandbox, c.err));
        EXPECT_EQ(describe(sandbox.list_path()), before);
        EXPECT_EQ(updater_testing::entries_but_locks(sandbox.config("")), entries);
    }
}

INSTANTIATE_TEST_SUITE_P(
    OddListFile, OddListCases,
    testing::Values(
        odd_list_case{.name = "fifo_whose_open_would_wait_for_a_writer",
                      .make = [](const sandbox_home& s) { make_fifo(s.list_path()); },
                      .err = not_regular},
        odd_list_case{.name = "link_to_an_endless_device",
                      .make = [](const sandbox_home& s) { make_link("/dev/zero", s.list_path()); },
                      .err = "Can't save homeplaces.dirs: /dev/zero is not a regular file\n"},
        odd_list_case{.name = "link_to_an_empty_device",
                      .make = [](const sandbox_home& s) { make_link("/dev/null", s.list_path()); },
                      .err = "Can't save homeplaces.dirs: /dev/null is not a regular file\n"},
        odd_list_case{
            .name = "directory",
            .make = [](const sandbox_home& s) { testing_support::make_directories(s.list_path()); },
            .err = not_regular},
        odd_list_case{.name = "link_to_a_directory",
                      .make = [](const sandbox_home& s) { make_link(s.home, s.list_path()); },
                      .err = "Can't save homeplaces.dirs: {home} is not a regular file\n"},
        odd_list_case{.name = "loop_of_links",
                      .make =
                          [](const sandbox_home& s) {
                              make_link("homeplaces.other", s.list_path());
                              make_link("homeplaces.dirs", s.config("homeplaces.other"));
                          },
                      .err = "Can't save homeplaces.dirs\n"}),
    case_name{});

void expect_the_other_files_as_they_were(sandbox_home& sandbox) {
    EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/Desktop"));
    for (const char* name : {"homeplaces.conf", "homeplaces.defaults", "homeplaces.locale"})
        EXPECT_EQ(describe(sandbox.config(name)), "fifo") << name;
}

INSTANTIATE_TEST_SUITE_P(
    OddListFile, RunCases,
    testing::Values(
        // The system copy of the defaults is read instead.
        run_case{.name = "other_files_that_are_not_regular_are_ignored",
                 .defaults = "DESKTOP=Desktop\n",
                 .prepare =
                     [](sandbox_home& sandbox) {
                         make_fifo(sandbox.config("homeplaces.conf"));
                         make_fifo(sandbox.config("homeplaces.defaults"));
                         make_fifo(sandbox.config("homeplaces.locale"));
                     },
                 .bounded = true,
                 .err = "Can't save homeplaces.locale\n",
                 .list_after = "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n",
                 .then = expect_the_other_files_as_they_were},
        // A locale file that leads to a device is not written either.
        run_case{.name = "locale_file_that_leads_to_a_device_is_not_written",
                 .defaults = "DESKTOP=Desktop\n",
                 .prepare =
                     [](sandbox_home& sandbox) {
                         make_link("/dev/zero", sandbox.config("homeplaces.locale"));
                     },
                 .bounded = true,
                 .err = "Can't save homeplaces.locale\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_EQ(describe(sandbox.config("homeplaces.locale")),
                                   "link to /dev/zero");
                     }},
        run_case{.name = "dangling_link_into_a_missing_directory_is_not_saved",
                 .prepare =
                     [](sandbox_home& sandbox) {
                         make_link("../dotfiles/homeplaces.dirs", sandbox.list_path());
                     },
                 .arguments = {"--set", "DESKTOP", "/d"},
                 .bounded = true,
                 .status = 1,
                 .err = "Can't save homeplaces.dirs\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_EQ(describe(sandbox.list_path()),
                                   "link to ../dotfiles/homeplaces.dirs");
                         EXPECT_FALSE(testing_support::exists(sandbox.home + "/dotfiles"));
                     }}),
    case_name{});

// Links that end at the list, in the order they are followed; every path may name the
// sandbox's as {home} and {config}.
struct linked_list_case {
    const char* name = "";
    std::vector<std::pair<std::string, std::string>> links = {};  // link, what it points to
    std::string list = {};                                        // where the links end
    bool list_exists = false;
};

class LinkedListCases : public testing::TestWithParam<linked_list_case> {};

TEST_P(LinkedListCases, TheLinksEndIsReplacedAndEveryLinkKept) {
    const linked_list_case& c = GetParam();
    sandbox_home sandbox;
    const std::string list = updater_testing::in_sandbox(sandbox, c.list);
    std::vector<std::pair<std::string, std::string>> links;
    for (const auto& [path, target] : c.links)
        links.emplace_back(updater_testing::in_sandbox(sandbox, path),
                           updater_testing::in_sandbox(sandbox, target));
    testing_support::make_directories(fs::path(list).parent_path());
    std::string old_lines = c.list_exists ? "XDG_MUSIC_DIR=\"/srv/music\"\n" : "";
    if (c.list_exists)
        testing_support::write_file(list, header + old_lines, 0600);
    for (const auto& [path, target] : links)
        make_link(target, path);

    auto result = run_bounded(sandbox, {"--set", "DESKTOP", sandbox.home + "/Desk"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(testing_support::read_file(list),
              header + old_lines + "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    EXPECT_EQ(testing_support::file_mode(list), 0600);
    for (const auto& [path, target] : links)
        EXPECT_EQ(describe(path), "link to " + target);
    // No temporary file is left beside the link or beside its end.
    EXPECT_EQ(updater_testing::entries_but_locks(sandbox.config("")),
              std::vector<std::string>{"homeplaces.dirs"});
    EXPECT_EQ(updater_testing::entries_but_locks(fs::path(list).parent_path()),
              std::vector<std::string>{fs::path(list).filename()});

    // And the next run reads it back through the links.
    result = run_bounded(sandbox, {"--set", "MUSIC", "/srv/other"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(testing_support::read_file(list),
              header + (c.list_exists ? "XDG_MUSIC_DIR=\"/srv/other\"\n" : "") +
                  "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n" +
                  (c.list_exists ? "" : "XDG_MUSIC_DIR=\"/srv/other\"\n"));
}

INSTANTIATE_TEST_SUITE_P(
    LinkedListFile, LinkedListCases,
    testing::Values(
        linked_list_case{.name = "relative_link_into_a_repository_of_dotfiles",
                         .links = {{"{config}homeplaces.dirs", "../dotfiles/homeplaces.dirs"}},
                         .list = "{home}/dotfiles/homeplaces.dirs",
                         .list_exists = true},
        linked_list_case{.name = "absolute_link_to_a_relative_link",
                         .links = {{"{config}homeplaces.dirs", "{home}/dotfiles/current"},
                                   {"{home}/dotfiles/current", "lists/homeplaces.dirs"}},
                         .list = "{home}/dotfiles/lists/homeplaces.dirs",
                         .list_exists = true},
        linked_list_case{.name = "dangling_link_whose_end_is_made",
                         .links = {{"{config}homeplaces.dirs", "../dotfiles/homeplaces.dirs"}},
                         .list = "{home}/dotfiles/homeplaces.dirs"}),
    case_name{});

TEST(LinkedListFile, DummyTargetThatIsALinkIsWrittenThroughOnlyWhenItIsTheUsers) {
    // Never renamed over, which would take a link such as /dev/stdout away from everyone.
    sandbox_home sandbox;
    std::string own = sandbox.dir / "own";
    testing_support::write_file(own, "an old view\n");
    std::string target = sandbox.dir / "out.dirs";
    make_link(own, target);
    // The link and its target belong to the user running the program, so the view replaces the
    // content of "own" and the link survives.
    auto result = run_bounded(sandbox, {"--dummy-output", target, "--set", "DESKTOP", "/d"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(describe(target), "link to " + own);
    EXPECT_EQ(testing_support::read_file(own), header + "XDG_DESKTOP_DIR=\"/d\"\n");

    // Giving a link to another user takes root. A plain return, not a skip, lets the checks above
    // still count.
    if (!testing_support::running_as_root())
        return;
    // A link another user planted where the output was asked for is not followed.
    std::string victim = sandbox.dir / "victim";
    testing_support::write_file(victim, "keep\n");
    std::string planted = sandbox.dir / "planted.dirs";
    make_link(victim, planted);
    // lchown() changes the link itself, where chown() would follow it and change the victim. Only
    // the link has a foreign owner here, so its ownership is what makes the run refuse.
    ASSERT_EQ(0, lchown(planted.c_str(), testing_support::unprivileged_id,
                        testing_support::unprivileged_id));
    result = run_bounded(sandbox, {"--dummy-output", planted, "--set", "DESKTOP", "/d"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Can't save homeplaces.dirs\n");
    EXPECT_EQ(describe(planted), "link to " + victim);
    EXPECT_EQ(testing_support::read_file(victim), "keep\n");
}

TEST(LinkedListFile, LinkMovedWhileRunsGoOnNeverMixesTheTwoFiles) {
    // Each run reads and replaces one file, whichever the link pointed at when it locked.
    sandbox_home sandbox;
    sandbox.write_list("");
    const std::string a = sandbox.dir / "a.dirs", b = sandbox.dir / "b.dirs";
    write_file(a, header + "XDG_AONLY_DIR=\"/a\"\n", 0600);
    write_file(b, header + "XDG_BONLY_DIR=\"/b\"\n", 0600);
    const std::string list = sandbox.list_path(), flip = sandbox.config("flip");
    // The list is a link from the first run on, or that run's entry goes to a file the link
    // then replaces.
    ASSERT_EQ(0, symlink(a.c_str(), flip.c_str()));
    ASSERT_EQ(0, rename(flip.c_str(), list.c_str()));
    std::atomic<bool> done = false;
    std::thread flipper([&] {
        for (unsigned i = 0; !done; ++i) {
            unlink(flip.c_str());
            if (symlink((i % 2 == 0 ? a : b).c_str(), flip.c_str()) == 0)
                rename(flip.c_str(), list.c_str());
            std::this_thread::yield();
        }
    });
    const int runs = testing_support::sanitized_build ? 60 : 200;
    std::vector<std::string> failures;
    for (int i = 0; i < runs; ++i) {
        auto result = run_bounded(sandbox, {"--set", "NEW" + std::to_string(i), "/new"});
        if (result.exit_status != 0)
            failures.push_back(std::to_string(i) + ": " + result.err);
    }
    done = true;
    flipper.join();
    EXPECT_EQ(failures, std::vector<std::string>{});
    updater::assignment_list in_a = list_of_text(*read_file(a));
    updater::assignment_list in_b = list_of_text(*read_file(b));
    EXPECT_TRUE(has_name(in_a, "AONLY") && !has_name(in_a, "BONLY"));
    EXPECT_TRUE(has_name(in_b, "BONLY") && !has_name(in_b, "AONLY"));
    for (int i = 0; i < runs; ++i) {
        std::string name = "NEW" + std::to_string(i);
        EXPECT_TRUE(has_name(in_a, name) || has_name(in_b, name)) << name << " lost";
    }
}

}  // namespace
