// SPDX-License-Identifier: MIT
// Writing the list file: failures that keep the old file, shell sourcing, concurrent writers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <thread>
#include <utility>

#include "common/privileges.h"
#include "concurrent_runs.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "sandbox_home.h"
#include "support/text_utilities.h"

namespace {

using updater_testing::directory_entries;
using updater_testing::run_bounded;
using updater_testing::sandbox_home;

const std::string header(updater::list_file_header);

TEST(ListWriting, FailedWriteKeepsTheOldFileByteForByte) {
    // The file size limit makes the temporary file's writes fail for every user: once while
    // lines are still being written, once only when the buffer is flushed at the end.
    std::string many_lines;
    for (int i = 0; i < 2000; ++i)
        many_lines += "XDG_N" + std::to_string(i) + "_DIR=\"/n\"\n";
    for (const std::string& lines : {std::string("XDG_MUSIC_DIR=\"$HOME/Music\"\n"), many_lines}) {
        sandbox_home sandbox;
        sandbox.write_list(lines);
        ASSERT_EQ(0, chmod(sandbox.list_path().c_str(), 0644));
        testing_support::run_request request;
        request.arguments = {"--set", "DESKTOP", "/d"};
        request.in_child = [] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
        };
        auto result = sandbox.run_request(request);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "Can't save homeplaces.dirs\n");
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()), header + lines);
        EXPECT_EQ(testing_support::file_mode(sandbox.list_path()), 0644);
        EXPECT_EQ(directory_entries(sandbox.config("")),
                  (std::vector<std::string>{".homeplaces.dirs.lock", "homeplaces.dirs"}));
    }
}

TEST(ListWriting, PlainRunThatCannotSaveFailsAndSkipsTheLocaleFile) {
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    testing_support::write_file(sandbox.home + "/.config", "not a directory");
    auto result = sandbox.run({});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Can't save homeplaces.dirs\n");
    EXPECT_EQ(testing_support::read_file(sandbox.home + "/.config"), "not a directory");

    std::string missing = sandbox.dir / "missing/parent/dirs";
    result = sandbox.run({"--dummy-output", missing});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Can't save homeplaces.dirs, failed to create directory\n");
    EXPECT_FALSE(testing_support::exists(sandbox.dir / "missing"));
}

TEST(ListWriting, ListThatCannotBeReadIsNeverReplaced) {
    SKIP_UNLESS_ROOT("to give the home away to a user who cannot read its list");
    // The user's own home and list, which only permission bits keep from being read.
    // A login decides without the lock and makes no lock file; a --set takes the lock first.
    struct row {
        std::vector<std::string> arguments;
        std::vector<std::string> config_entries;
    };
    for (const auto& [arguments, config_entries] :
         {row{{}, {"homeplaces.dirs"}},
          row{{"--set", "DESKTOP", "/d"}, {".homeplaces.dirs.lock", "homeplaces.dirs"}}}) {
        sandbox_home sandbox;
        sandbox.write_defaults("DESKTOP=Desktop\n");
        sandbox.write_list("XDG_MUSIC_DIR=\"/srv/music\"\n");
        ASSERT_EQ(0, chmod(sandbox.list_path().c_str(), 0000));
        for (const std::string& directory : {sandbox.home, sandbox.config("")})
            ASSERT_EQ(0, chown(directory.c_str(), testing_support::unprivileged_id,
                               testing_support::unprivileged_id));
        auto result = sandbox.run_unprivileged(arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "Can't read homeplaces.dirs: Permission denied\n");
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
                  header + "XDG_MUSIC_DIR=\"/srv/music\"\n");
        EXPECT_EQ(directory_entries(sandbox.config("")), config_entries);
    }
}

TEST(ListWriting, TargetInTheRootDirectoryNeedsNoDirectoryMade) {
    // The root exists; as an unprivileged user the write itself is refused, and nothing in
    // the root is touched.
    SKIP_UNLESS_ROOT("to run the program as a user who cannot write to the root");
    sandbox_home sandbox;
    auto result = sandbox.run_unprivileged(
        {"--dummy-output", "/brindle-never-written.dirs", "--set", "DESKTOP", "/d"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Can't save homeplaces.dirs\n");
    EXPECT_FALSE(testing_support::exists("/brindle-never-written.dirs"));
}

// Each --set reads the list back before it writes it, so the earlier paths also went
// through the reader.
TEST(ListWriting, SourcedByTheShellEveryVariableIsTheMeantPath) {
    sandbox_home sandbox;
    const std::string& h = sandbox.home;
    struct row {
        std::string name, path;
    } rows[] = {
        {"SPACE", h + "/with  space"},
        {"DOLLAR", h + "/a$b $HOME ${x}"},
        {"BACKQUOTE", "/srv/`id`"},
        {"BACKSLASH", h + "/back\\slash\\"},
        {"QUOTE", "/srv/\"quoted\" 'single'"},
        {"MIXED", h + "/$`\\\"\t*?[a]"},
        {"NEWLINE", h + "/first\nsecond\n"},
        {"HOME", h + "/"},
    };
    for (const row& r : rows) {
        auto result = sandbox.run({"--set", r.name, r.path});
        ASSERT_EQ(result.exit_status, 0) << r.name << ": " << result.err;
    }
    std::string script = ". \"$1\" && printf '%s\\0'";
    for (const row& r : rows)
        script += " \"$XDG_" + r.name + "_DIR\"";
    testing_support::run_request request;
    request.program = "/bin/sh";
    request.arguments = {"-c", script, "sh", sandbox.list_path()};
    request.environment = testing_support::minimal_environment({"HOME=" + h});
    auto result = testing_support::run(request);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    std::string expected;
    for (const row& r : rows)
        expected += r.path + '\0';
    EXPECT_EQ(result.out, expected);
}

// What a shell that sources the list gives for each name, the home for a name it leaves unset,
// and what xdg-homeplaces-dir prints.
struct two_readings {
    std::string shell, query;
};

two_readings read_by_shell_and_query(sandbox_home& sandbox, const std::vector<std::string>& names) {
    std::string script = ". \"$1\" && printf '%s\\n'";
    for (const std::string& name : names)
        script += " \"${XDG_" + name + "_DIR-$HOME}\"";
    testing_support::run_request request;
    request.program = "/bin/sh";
    request.arguments = {"-c", script, "sh", sandbox.list_path()};
    request.environment = testing_support::minimal_environment({"HOME=" + sandbox.home});
    two_readings readings;
    readings.shell = testing_support::run(request).out;
    const std::string updater = std::exchange(sandbox.program, updater_testing::dir_query_program);
    for (const std::string& name : names)
        readings.query += sandbox.run({name}).out;
    sandbox.program = updater;
    return readings;
}

TEST(ListWriting, HandWrittenLinesSurviveEveryRewriteAndEveryReaderAgrees) {
    sandbox_home sandbox;
    for (const char* directory : {"Music", "Pictures", "Videos"})
        testing_support::make_directories(sandbox.home + "/" + directory);
    sandbox.write_defaults("MUSIC=Music\nPICTURES=Pictures\nDESKTOP=Desktop\n");
    testing_support::write_file(sandbox.list_path(),
                                "# my directories\n"
                                "XDG_DOWNLOAD_DIR=/data/downloads\n"
                                "XDG_DOCUMENTS_DIR='/data/docs'\n"
                                "XDG_MUSIC_DIR=\"$HOME/Music\"   # on the big disk\n"
                                "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
                                "XDG_MUSIC_DIR=\"$HOME/Other\"\n"
                                "XDG_VIDEOS_DIR \"$HOME/Videos\"\n");
    const std::string not_in_form = "# not read, write XDG_NAME_DIR=\"PATH\": ";
    const std::string kept = header + "# my directories\n" + not_in_form +
                             "XDG_DOWNLOAD_DIR=/data/downloads\n" + not_in_form +
                             "XDG_DOCUMENTS_DIR='/data/docs'\n"
                             "XDG_MUSIC_DIR=\"$HOME/Music\"   # on the big disk\n"
                             "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
                             "# not read, XDG_MUSIC_DIR is given above: "
                             "XDG_MUSIC_DIR=\"$HOME/Other\"\n"
                             "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n";
    const std::vector<std::string> names = {"DOWNLOAD", "DOCUMENTS", "MUSIC",
                                            "PICTURES", "VIDEOS",    "DESKTOP"};
    struct row {
        std::vector<std::string> arguments;
        std::string new_default;  // added to the defaults before the run
        std::string appended;     // what the run adds to the list
    } rows[] = {
        {{}, "", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"},
        {{"--set", "TEMPLATES", "/t"}, "", "XDG_TEMPLATES_DIR=\"/t\"\n"},
        {{"--force"}, "PUBLICSHARE=Public\n", "XDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n"},
    };
    std::string expected = kept;
    for (const row& r : rows) {
        if (!r.new_default.empty())
            testing_support::write_file(
                sandbox.system_config + "/homeplaces.defaults",
                *testing_support::read_file(sandbox.system_config + "/homeplaces.defaults") +
                    r.new_default);
        auto result = sandbox.run(r.arguments);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        expected += r.appended;
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()), expected) << r.appended;
        two_readings readings = read_by_shell_and_query(sandbox, names);
        EXPECT_EQ(readings.shell, readings.query) << r.appended;
        EXPECT_EQ(readings.query, sandbox.home + "\n" + sandbox.home + "\n" + sandbox.home +
                                      "/Music\n" + sandbox.home + "/Pictures\n" + sandbox.home +
                                      "/Videos\n" + sandbox.home + "/Desktop\n");
    }
}

TEST(ListWriting, ConcurrentSetRunsLeaveACompleteWellFormedList) {
    sandbox_home sandbox;
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "XDG_OLD" + std::to_string(i) + "_DIR=\"/old\"\n";
    sandbox.write_list(lines);
    const std::vector<std::string> environment = sandbox.environment();
    std::vector<std::thread> runs;
    runs.reserve(20);
    std::vector<int> statuses(20, -1);
    for (int i = 0; i < 20; ++i) {
        runs.emplace_back([&, i] {
            std::string n = std::to_string(i);
            testing_support::run_request request;
            request.program = sandbox.program;
            request.arguments = {"--set", "NEW" + n, "/new/" + n};
            request.environment = environment;
            statuses[i] = testing_support::run(request).exit_status;
        });
    }
    for (std::thread& t : runs)
        t.join();
    EXPECT_EQ(statuses, std::vector<int>(20, 0));

    auto list = testing_support::read_file(sandbox.list_path());
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->starts_with(header + lines)) << *list;
    // The lock lets each run read what the one before it wrote: every run's line is there, once.
    std::string rest = list->substr(header.size() + lines.size());
    std::vector<std::string> names;
    for (std::size_t start = 0; start < rest.size();) {
        std::size_t end = rest.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "unterminated last line";
        auto parsed = updater::parse_list_line(rest.substr(start, end - start));
        ASSERT_TRUE(parsed) << rest.substr(start, end - start);
        EXPECT_EQ(parsed->path,
                  updater::join_text("/new/", std::string_view(parsed->name).substr(3)));
        names.emplace_back(parsed->name);
        start = end + 1;
    }
    std::vector<std::string> expected_names;
    expected_names.reserve(20);
    for (int i = 0; i < 20; ++i)
        expected_names.push_back("NEW" + std::to_string(i));
    std::sort(names.begin(), names.end());
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(names, expected_names) << rest;
    EXPECT_EQ(directory_entries(sandbox.config("")),
              (std::vector<std::string>{".homeplaces.dirs.lock", "homeplaces.dirs"}));
}

TEST(ListWriting, ReplacedListKeepsItsPermissionsAndANewOneIsOwnerOnly) {
    for (mode_t mode : {0660, 0644, 0600, 0400}) {
        SCOPED_TRACE(mode);
        sandbox_home sandbox;
        sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
        ASSERT_EQ(0, chmod(sandbox.list_path().c_str(), mode));
        if (testing_support::running_as_root()) {
            ASSERT_EQ(0, chown(sandbox.list_path().c_str(), 0, testing_support::unprivileged_id));
        }
        auto result = run_bounded(sandbox, {"--set", "DESKTOP", "/d"});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(testing_support::file_mode(sandbox.list_path()), static_cast<int>(mode));
        struct stat status {};
        ASSERT_EQ(0, stat(sandbox.list_path().c_str(), &status));
        if (testing_support::running_as_root()) {
            EXPECT_EQ(status.st_gid, testing_support::unprivileged_id);
        }
    }
    sandbox_home sandbox;
    auto result = run_bounded(sandbox, {"--set", "DESKTOP", "/d"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(testing_support::file_mode(sandbox.list_path()), 0600);
}

TEST(ListWriting, ListThatCannotBeReadCreatesNothingInTheHome) {
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\nMUSIC=Music\n");
    testing_support::make_directories(sandbox.list_path());  // exists, but cannot be read
    auto result = run_bounded(sandbox, {});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              "Can't save homeplaces.dirs: " + sandbox.list_path() + " is not a regular file\n");
    EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
}

}  // namespace
