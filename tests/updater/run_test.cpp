// SPDX-License-Identifier: MIT
// Plain runs of the program: the home directory, the defaults, and what a run leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "common/privileges.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "sandbox_home.h"
#include "system_call_trace.h"

namespace {

using updater_testing::directory_entries;
using updater_testing::sandbox_home;

const std::string header(updater::list_file_header);

TEST(PlainRun, FreshAccountGetsDirectoriesListAndLocaleFile) {
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\nDOWNLOAD=Downloads\nDOCUMENTS=Documents//Work\n");
    auto result = sandbox.run({});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              header +
                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                  "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Documents/Work\"\n");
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
    testing_support::write_file(
        sandbox.list_path(),
        *testing_support::read_file(sandbox.list_path()) + "# kept only if not rewritten\n");
    std::remove(sandbox.config("homeplaces.locale").c_str());
    result = sandbox.run({});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_TRUE(testing_support::read_file(sandbox.list_path())->ends_with("rewritten\n"));
    EXPECT_FALSE(testing_support::exists(sandbox.config("homeplaces.locale")));
}

TEST(PlainRun, RemovedDirectoryIsReassignedToTheHomeOnce) {
    sandbox_home sandbox;
    sandbox.write_defaults("MUSIC=Music\nDESKTOP=Desktop\n");
    testing_support::make_directories(sandbox.home + "/Desktop");
    sandbox.write_list("XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    auto result = sandbox.run({});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, sandbox.home + "/Music was removed, reassigning MUSIC to homedir\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              header + "XDG_MUSIC_DIR=\"$HOME/\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    EXPECT_FALSE(testing_support::exists(sandbox.home + "/Music"));
    // The list was not empty: no locale file.
    EXPECT_FALSE(testing_support::exists(sandbox.config("homeplaces.locale")));

    result = sandbox.run({});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out + result.err, "");
}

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
    EXPECT_EQ(previewed.out + previewed.err, real.out + real.err);
    EXPECT_EQ(testing_support::read_file(preview),
              header +
                  "XDG_MUSIC_DIR=\"/srv/music\"\nXDG_WORK_DIR=\"$HOME/Docs\"\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCS_DIR=\"$HOME/Docs/Work\"\n");
}

TEST(PlainRun, DefaultNamedLikeShellCodeIsNeverWritten) {
    sandbox_home sandbox;
    sandbox.write_defaults("X$(touch${IFS}ran)Y=Run\nDESKTOP=Desktop\n");
    auto result = sandbox.run({});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "Invalid name in homeplaces.defaults: X$(touch${IFS}ran)Y\n");
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              header + "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    EXPECT_EQ(directory_entries(sandbox.home), (std::vector<std::string>{".config", "Desktop"}));
}

TEST(PlainRun, LongListLineKeepsItsPath) {
    // A path near the system's limit must survive a run that rewrites the list.
    sandbox_home sandbox;
    std::string deep;
    for (int i = 0; i < 19; ++i)
        deep += (i ? "/" : "") + std::string(200, 'a' + i);
    testing_support::make_directories(sandbox.home + "/" + deep);
    sandbox.write_defaults("DEEP=Deep\nMUSIC=Music\n");
    sandbox.write_list("XDG_DEEP_DIR=\"$HOME/" + deep + "\"\n");
    auto result = sandbox.run({});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              header + "XDG_DEEP_DIR=\"$HOME/" + deep + "\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n");
}

TEST(PlainRun, DisabledSettingStopsBeforeAnythingIsRead) {
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    testing_support::write_file(sandbox.system_config + "/homeplaces.conf", "enabled=True\n");
    testing_support::write_file(sandbox.config("homeplaces.conf"), "enabled=False\n");
    auto result = sandbox.run({});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
    EXPECT_EQ(directory_entries(sandbox.config("")), std::vector<std::string>{"homeplaces.conf"});
}

TEST(PlainRun, MissingDefaultsEndTheRun) {
    sandbox_home sandbox;
    auto result = sandbox.run({});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "No default user directories\n");
    EXPECT_EQ(result.out, "");
}

TEST(PlainRun, UnreadableDefaultsEndTheRun) {
    // Only a user for whom permission bits count can be refused the file.
    SKIP_UNLESS_ROOT("to run the program as a user who cannot read the defaults");
    sandbox_home sandbox;
    std::string defaults = sandbox.config("homeplaces.defaults");
    testing_support::write_file(defaults, "DESKTOP=Desktop\n", 0000);
    chmod(sandbox.home.c_str(), 0755);
    chmod((sandbox.home + "/.config").c_str(), 0755);
    sandbox.write_defaults("MUSIC=Music\n");  // a later copy is not tried
    auto result = sandbox.run_unprivileged({});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Can't open " + defaults + "\n");
    EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
}

TEST(PlainRun, UncreatableDirectoryIsReportedAndTheRunSucceeds) {
    SKIP_UNLESS_ROOT("to run the program as a user whose home is not its own");
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    chmod(sandbox.home.c_str(), 0755);  // owned by root: closed to the unprivileged user
    // Without a configuration directory of its own, no lock and no list can be made there:
    // the run changes nothing at all.
    auto result = sandbox.run_unprivileged({});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Can't save homeplaces.dirs, failed to create directory\n");
    EXPECT_TRUE(directory_entries(sandbox.home).empty());

    testing_support::make_directories(sandbox.config(""));
    ASSERT_EQ(0, chown(sandbox.config("").c_str(), testing_support::unprivileged_id,
                       testing_support::unprivileged_id));
    result = sandbox.run_unprivileged({});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "Can't create dir " + sandbox.home + "/Desktop\n");
    EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
}

TEST(PlainRun, LocaleFileIsReplacedAsTheListIsNeverRewrittenInPlace) {
    // A hard link keeps the old content, and a symbolic link keeps pointing at its end, which
    // is the file replaced; no temporary is left beside either.
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a linked locale file" : "a locale file in place");
        sandbox_home sandbox;
        sandbox.write_defaults("DESKTOP=Desktop\n");
        const std::string locale_file = sandbox.config("homeplaces.locale");
        const std::string end = linked ? sandbox.home + "/dotfiles/locale" : locale_file;
        testing_support::make_directories(sandbox.config(""), 0700);
        testing_support::write_file(end, "xx_XX", 0640);
        if (linked) {
            ASSERT_EQ(0, symlink(end.c_str(), locale_file.c_str()));
        }
        ASSERT_EQ(0, link(end.c_str(), (sandbox.home + "/kept").c_str()));
        auto result = sandbox.run({});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(testing_support::read_file(locale_file), "C");
        EXPECT_EQ(testing_support::read_file(sandbox.home + "/kept"), "xx_XX");
        EXPECT_EQ(testing_support::file_mode(end), 0640);
        std::vector<std::string> beside = {".homeplaces.dirs.lock", "homeplaces.dirs",
                                           "homeplaces.locale"};
        EXPECT_EQ(directory_entries(sandbox.config("")), beside);
        if (linked) {
            EXPECT_EQ(directory_entries(sandbox.home + "/dotfiles"),
                      std::vector<std::string>{"locale"});
        }
    }
}

TEST(PlainRun, UnsavableLocaleFileIsReportedButTheRunSucceeds) {
    // A directory cannot be opened for writing; /dev/full takes the open but not the data.
    for (bool full_device : {false, true}) {
        sandbox_home sandbox;
        sandbox.write_defaults("DESKTOP=Desktop\n");
        std::string locale_file = sandbox.config("homeplaces.locale");
        if (full_device) {
            testing_support::make_directories(sandbox.home + "/.config", 0700);
            ASSERT_EQ(0, symlink("/dev/full", locale_file.c_str()));
        } else {
            testing_support::make_directories(locale_file);
        }
        auto result = sandbox.run({});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.err, "Can't save homeplaces.locale\n") << full_device;
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
                  header + "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    }
}

TEST(HomeDirectory, EnvironmentIsTheFallbackAndNoHomeStopsTheRun) {
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    sandbox.password_entry = false;
    auto result = sandbox.run({});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(testing_support::is_directory(sandbox.decoy_home + "/Desktop"));
    EXPECT_TRUE(testing_support::exists(sandbox.decoy_home + "/.config/homeplaces.dirs"));
    EXPECT_TRUE(directory_entries(sandbox.home).empty());

    // No entry and no HOME: one message, and nothing read or written even where no path
    // would have needed the home.
    sandbox.home_variable.reset();
    std::string config_home = sandbox.dir / "config";
    testing_support::write_file(config_home + "/homeplaces.defaults", "MUSIC=/srv/music\n");
    sandbox.extra_environment = {"XDG_CONFIG_HOME=" + config_home};
    for (const auto& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"--set", "MUSIC", "/m"}}) {
        result = sandbox.run(arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "Can't find the home directory: no password entry and no HOME\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(directory_entries(config_home), std::vector<std::string>{"homeplaces.defaults"});
    }
    // The query says whose message it is, as it does for its other failures.
    sandbox.program = updater_testing::dir_query_program;
    result = sandbox.run({"DESKTOP"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              "xdg-homeplaces-dir: Can't find the home directory: no password entry and no HOME\n");
    EXPECT_EQ(result.out, "");
}

TEST(HomeDirectory, EmptyPasswordFieldIsAHomeAndWinsOverHome) {
    sandbox_home sandbox;
    sandbox.home = "";
    std::string config_home = sandbox.dir / "config";
    sandbox.extra_environment = {"XDG_CONFIG_HOME=" + config_home};
    auto result = sandbox.run({"--set", "DESKTOP", "/d"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // With an empty home every absolute path begins with it: "/d" becomes "d".
    EXPECT_TRUE(testing_support::read_file(config_home + "/homeplaces.dirs")
                    ->ends_with("XDG_DESKTOP_DIR=\"$HOME/d\"\n"));
}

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
