// SPDX-License-Identifier: MIT
// Configuration files that are not plain files: FIFOs, devices, directories and symbolic links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "bounded_run.h"
#include "common/privileges.h"
#include "common/sanitizers.h"
#include "concurrent_runs.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "sandbox_home.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;
using updater_testing::directory_entries;
using updater_testing::has_name;
using updater_testing::list_of_text;
using updater_testing::run_bounded;
using updater_testing::sandbox_home;

namespace fs = std::filesystem;

const std::string header(updater::list_file_header);

// What a path is, without following it: its type and, for a link, where it points.
std::string describe(const std::string& path) {
    std::error_code error;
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

void make_link(const std::string& target, const std::string& link) {
    testing_support::make_directories(fs::path(link).parent_path());
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str())) << link;
}

void make_fifo(const std::string& path) {
    testing_support::make_directories(fs::path(path).parent_path());
    ASSERT_EQ(0, mkfifo(path.c_str(), 0600)) << path;
}

struct odd_list_case {
    const char* what;
    std::function<void(const sandbox_home&)> make;
    std::function<std::string(const sandbox_home&)> refused;  // what the message names, if any
};

std::string not_regular(const std::string& path) {
    return "Can't save homeplaces.dirs: " + path + " is not a regular file\n";
}

TEST(OddListFile, AnythingButARegularFileIsLeftAloneAndNotReplaced) {
    const odd_list_case cases[] = {
        {"a FIFO, whose open would wait for a writer",
         [](const sandbox_home& s) { make_fifo(s.list_path()); },
         [](const sandbox_home& s) { return not_regular(s.list_path()); }},
        {"a link to an endless device",
         [](const sandbox_home& s) { make_link("/dev/zero", s.list_path()); },
         [](const sandbox_home&) { return not_regular("/dev/zero"); }},
        {"a link to an empty device",
         [](const sandbox_home& s) { make_link("/dev/null", s.list_path()); },
         [](const sandbox_home&) { return not_regular("/dev/null"); }},
        {"a directory",
         [](const sandbox_home& s) { testing_support::make_directories(s.list_path()); },
         [](const sandbox_home& s) { return not_regular(s.list_path()); }},
        {"a link to a directory", [](const sandbox_home& s) { make_link(s.home, s.list_path()); },
         [](const sandbox_home& s) { return not_regular(s.home); }},
        {"a loop of links",
         [](const sandbox_home& s) {
             make_link("homeplaces.other", s.list_path());
             make_link("homeplaces.dirs", s.config("homeplaces.other"));
         },
         [](const sandbox_home&) { return std::string("Can't save homeplaces.dirs\n"); }},
    };
    for (const odd_list_case& row : cases) {
        for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
            SCOPED_TRACE(std::string(row.what) + ", " + updater_testing::run_kind(arguments));
            sandbox_home sandbox;
            sandbox.write_defaults("DESKTOP=Desktop\n");
            row.make(sandbox);
            std::string before = describe(sandbox.list_path());
            std::vector<std::string> entries = directory_entries(sandbox.config(""));

            auto result = run_bounded(sandbox, arguments);
            EXPECT_FALSE(result.signalled) << "signal " << result.signal;
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.err, row.refused(sandbox));
            EXPECT_EQ(describe(sandbox.list_path()), before);
            EXPECT_EQ(updater_testing::entries_but_locks(sandbox.config("")), entries);
        }
    }
}

TEST(OddListFile, OtherFilesThatAreNotRegularAreIgnored) {
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    make_fifo(sandbox.config("homeplaces.conf"));
    make_fifo(sandbox.config("homeplaces.defaults"));  // the system copy is read instead
    make_fifo(sandbox.config("homeplaces.locale"));
    auto result = run_bounded(sandbox, {});
    EXPECT_FALSE(result.signalled) << "signal " << result.signal;
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "Can't save homeplaces.locale\n");
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              header + "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/Desktop"));
    for (const char* name : {"homeplaces.conf", "homeplaces.defaults", "homeplaces.locale"})
        EXPECT_EQ(describe(sandbox.config(name)), "fifo") << name;

    // A locale file that leads to a device is not written either.
    sandbox_home linked;
    linked.write_defaults("DESKTOP=Desktop\n");
    make_link("/dev/zero", linked.config("homeplaces.locale"));
    result = run_bounded(linked, {});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "Can't save homeplaces.locale\n");
    EXPECT_EQ(describe(linked.config("homeplaces.locale")), "link to /dev/zero");
}

struct linked_list_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
    std::string list;                                        // where the links end
    bool list_exists;
};

TEST(LinkedListFile, TheLinksEndIsReplacedAndEveryLinkKept) {
    sandbox_home sandbox;
    const std::string dotfiles = sandbox.home + "/dotfiles";
    const std::string link = sandbox.list_path();
    const linked_list_case cases[] = {
        {"a relative link into a repository of dotfiles",
         {{link, "../dotfiles/homeplaces.dirs"}},
         dotfiles + "/homeplaces.dirs",
         true},
        {"an absolute link to a relative link",
         {{link, dotfiles + "/current"}, {dotfiles + "/current", "lists/homeplaces.dirs"}},
         dotfiles + "/lists/homeplaces.dirs",
         true},
        {"a dangling link, whose end is made",
         {{link, "../dotfiles/homeplaces.dirs"}},
         dotfiles + "/homeplaces.dirs",
         false},
    };
    for (const linked_list_case& row : cases) {
        SCOPED_TRACE(row.what);
        std::error_code ignored;
        fs::remove_all(sandbox.config(""), ignored);
        fs::remove_all(dotfiles, ignored);
        testing_support::make_directories(fs::path(row.list).parent_path());
        std::string old_lines = row.list_exists ? "XDG_MUSIC_DIR=\"/srv/music\"\n" : "";
        if (row.list_exists)
            testing_support::write_file(row.list, header + old_lines, 0600);
        for (const auto& [path, target] : row.links)
            make_link(target, path);

        auto result = run_bounded(sandbox, {"--set", "DESKTOP", sandbox.home + "/Desk"});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(testing_support::read_file(row.list),
                  header + old_lines + "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
        EXPECT_EQ(testing_support::file_mode(row.list), 0600);
        for (const auto& [path, target] : row.links)
            EXPECT_EQ(describe(path), "link to " + target);
        // No temporary file is left beside the link or beside its end.
        EXPECT_EQ(updater_testing::entries_but_locks(sandbox.config("")),
                  std::vector<std::string>{"homeplaces.dirs"});
        EXPECT_EQ(updater_testing::entries_but_locks(fs::path(row.list).parent_path()),
                  std::vector<std::string>{fs::path(row.list).filename()});

        // And the next run reads it back through the links.
        result = run_bounded(sandbox, {"--set", "MUSIC", "/srv/other"});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(testing_support::read_file(row.list),
                  header + (row.list_exists ? "XDG_MUSIC_DIR=\"/srv/other\"\n" : "") +
                      "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n" +
                      (row.list_exists ? "" : "XDG_MUSIC_DIR=\"/srv/other\"\n"));
    }
}

TEST(LinkedListFile, DanglingLinkIntoAMissingDirectoryIsNotSaved) {
    sandbox_home sandbox;
    make_link("../dotfiles/homeplaces.dirs", sandbox.list_path());
    auto result = run_bounded(sandbox, {"--set", "DESKTOP", "/d"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Can't save homeplaces.dirs\n");
    EXPECT_EQ(describe(sandbox.list_path()), "link to ../dotfiles/homeplaces.dirs");
    EXPECT_FALSE(testing_support::exists(sandbox.home + "/dotfiles"));
}

TEST(LinkedListFile, DummyTargetThatIsALinkIsWrittenThroughOnlyWhenItIsTheUsers) {
    // Never renamed over, which would take a link such as /dev/stdout away from everyone.
    sandbox_home sandbox;
    std::string own = sandbox.dir / "own";
    testing_support::write_file(own, "an old view\n");
    std::string target = sandbox.dir / "out.dirs";
    make_link(own, target);
    auto result = run_bounded(sandbox, {"--dummy-output", target, "--set", "DESKTOP", "/d"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(describe(target), "link to " + own);
    EXPECT_EQ(testing_support::read_file(own), header + "XDG_DESKTOP_DIR=\"/d\"\n");

    if (!testing_support::running_as_root())
        return;
    // A link another user planted where the output was asked for is not followed.
    std::string victim = sandbox.dir / "victim";
    testing_support::write_file(victim, "keep\n");
    std::string planted = sandbox.dir / "planted.dirs";
    make_link(victim, planted);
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
