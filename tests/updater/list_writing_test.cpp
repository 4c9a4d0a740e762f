// SPDX-License-Identifier: MIT
// Writing the list file: failures that keep the old file, shell sourcing, concurrent writers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <thread>
#include <utility>

#include "common/locales.h"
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

// The messages are English, the system's error texts in them too, whatever the session's
// language: both programs say the same of the same file.
TEST(ListWriting, SystemErrorTextsStayEnglishInAGermanSession) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    struct error_case {
        const char* what;
        bool needs_root;
        std::function<void(const sandbox_home&)> make;
        std::vector<std::string> arguments;
        std::function<std::string(const sandbox_home&)> message;
        bool query = false;
    };
    auto unreadable_list = [](const sandbox_home& s) {
        s.write_list("XDG_MUSIC_DIR=\"/srv/music\"\n");
        ASSERT_EQ(0, chmod(s.list_path().c_str(), 0000));
        for (const std::string& directory : {s.home, s.config("")})
            ASSERT_EQ(0, chown(directory.c_str(), testing_support::unprivileged_id,
                               testing_support::unprivileged_id));
    };
    const error_case cases[] = {
        {"a lock file that is a directory",
         false,
         [](const sandbox_home& s) {
             testing_support::make_directories(s.config(".homeplaces.dirs.lock"));
         },
         {"--set", "DESKTOP", "/d"},
         [](const sandbox_home& s) {
             return "Can't open the lock file " + s.config(".homeplaces.dirs.lock") +
                    ": Is a directory\n";
         }},
        {"a list its owner may not read",
         true,
         unreadable_list,
         {},
         [](const sandbox_home&) {
             return std::string("Can't read homeplaces.dirs: Permission denied\n");
         }},
        {"a list its owner may not read, asked for",
         true,
         unreadable_list,
         {"MUSIC"},
         [](const sandbox_home& s) {
             return "xdg-homeplaces-dir: Can't read " + s.list_path() + ": Permission denied\n";
         },
         true},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !testing_support::running_as_root())
            continue;
        sandbox_home sandbox;
        sandbox.locale = "de_DE.UTF-8";
        sandbox.write_defaults("DESKTOP=Desktop\n");
        if (c.query)
            sandbox.program = updater_testing::dir_query_program;
        c.make(sandbox);
        auto result =
            c.needs_root ? sandbox.run_unprivileged(c.arguments) : sandbox.run(c.arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, c.message(sandbox));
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

// The inode of the list, which a rewrite replaces.
ino_t list_inode(const sandbox_home& sandbox) {
    struct stat status {};
    EXPECT_EQ(0, stat(sandbox.list_path().c_str(), &status));
    return status.st_ino;
}

// Until the first run after it comes, a line the shells read and the list's readers do not
// makes them find other directories; that run rewrites the list, and the next one writes
// nothing, as the list as written is its own rewrite.
TEST(ListWriting, FirstRunAfterALineTheShellsReadDifferentlyRewritesTheListOnce) {
    struct row {
        const char* what;
        std::string line;
        std::vector<std::string> names;
    } rows[] = {
        {"a later line of a name", "XDG_DESKTOP_DIR=\"$HOME/Other\"\n", {"DESKTOP"}},
        {"a line that looks like an entry", "XDG_PICTURES_DIR=$HOME/Other\n", {"PICTURES"}},
        {"two assignments on a line",
         "XDG_ONE_DIR=\"$HOME/Other\" XDG_TWO_DIR=\"$HOME/Other\"\n",
         {"ONE", "TWO"}},
        {"a path that goes on after its quote", "XDG_MUSIC_DIR=\"$HOME\"/Other\n", {"MUSIC"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sandbox_home sandbox;
        for (const char* directory : {"Desktop", "Other"})
            testing_support::make_directories(sandbox.home + "/" + directory);
        sandbox.write_defaults("DESKTOP=Desktop\n");
        sandbox.write_list("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + r.line);
        std::vector<std::string> names = r.names;
        names.emplace_back("DESKTOP");
        two_readings before = read_by_shell_and_query(sandbox, names);
        ASSERT_NE(before.shell, before.query);
        const ino_t original = list_inode(sandbox);

        auto result = sandbox.run({});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_NE(list_inode(sandbox), original);
        two_readings after = read_by_shell_and_query(sandbox, names);
        EXPECT_EQ(after.shell, after.query);
        EXPECT_EQ(after.query, before.query);

        const std::string rewritten = *testing_support::read_file(sandbox.list_path());
        const ino_t written = list_inode(sandbox);
        result = sandbox.run({});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(list_inode(sandbox), written);
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()), rewritten);
    }
}

// What dash or bash says when it sources the list and prints the desktop's directory.
testing_support::run_result source_in(const std::string& shell, const sandbox_home& sandbox) {
    testing_support::run_request request;
    request.program = shell;
    request.arguments = {"-c", ". \"$1\"; printf '%s\\n' \"${XDG_DESKTOP_DIR-unset}\"", "sh",
                         sandbox.list_path()};
    request.environment = testing_support::minimal_environment({"HOME=" + sandbox.home});
    return testing_support::run(request);
}

// A line is made a comment only where that leaves the construct around it whole: a list that
// dash and bash source without a word is one they still source so once rewritten.
TEST(ListWriting, RewriteLeavesEveryConstructTheShellsSourceWhole) {
    const std::string not_in_form = "# not read, write XDG_NAME_DIR=\"PATH\": ";
    struct row {
        const char* what;
        std::string lines;
        bool commented;  // the entry-like line becomes a comment
    } rows[] = {
        {"a line on its own", "XDG_DOWNLOAD_DIR=/data/downloads\n", true},
        {"two assignments on a line", "XDG_ONE_DIR=\"/srv/one\" XDG_TWO_DIR=\"/srv/two\"\n", true},
        {"a single-quoted value over two lines", "XDG_DOCUMENTS_DIR='/data/docs\nmore'\n", false},
        {"a double-quoted text over three lines", "NOTE=\"first\nXDG_A_DIR=/x\n\"\n", false},
        {"an entry in if ... fi", "if [ -d / ]; then\n  XDG_MUSIC_DIR=/srv/music\nfi\n", false},
        {"a later line of a name in if ... fi",
         "XDG_MUSIC_DIR=\"$HOME/Music\"\nif true; then\n  XDG_MUSIC_DIR=\"$HOME/Other\"\nfi\n"
         "XDG_PICTURES_DIR=/srv/pictures\n",
         true},
        {"an entry in a loop", "while false; do\n  XDG_A_DIR=/x\ndone\n", false},
        {"an entry in a case", "case x in\nx)\n  XDG_A_DIR=/x\n  ;;\nesac\n", false},
        {"an entry in braces", "{\n  XDG_A_DIR=/x\n}\n", false},
        {"an entry in a function", "f() {\n  XDG_A_DIR=/x\n}\n", false},
        {"an entry in a subshell", "(\n  XDG_A_DIR=/x\n)\n", false},
        {"an entry in a command substitution", "X=$(\n  XDG_A_DIR=/x\n  echo x)\n", false},
        {"an entry in a here-document", "cat >/dev/null <<EOF\nXDG_A_DIR=/x\nEOF\n", false},
        {"an entry after a backslash", "true \\\nXDG_A_DIR=/x\n", false},
        {"an entry after &&", "true &&\nXDG_A_DIR=/x\n", false},
        {"an entry followed by ||", "XDG_A_DIR=\"/x\" ||\ntrue\n", false},
        {"an entry after a pipe", "true |\nXDG_A_DIR=/x\n", false},
        {"an entry whose quote closes lines below", "XDG_A_DIR=\"/a\n$HOME\"\nXDG_B_DIR=/b\n",
         true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sandbox_home sandbox;
        sandbox.write_defaults("DESKTOP=Desktop\n");
        sandbox.write_list(r.lines);
        for (const char* shell : {"/bin/dash", "/bin/bash"}) {
            auto sourced = source_in(shell, sandbox);
            ASSERT_EQ(sourced.exit_status, 0) << shell << ": " << sourced.err;
            ASSERT_EQ(sourced.err, "") << shell;
        }
        auto result = sandbox.run({});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        const std::string rewritten = *testing_support::read_file(sandbox.list_path());
        EXPECT_EQ(rewritten.find(not_in_form) != std::string::npos ||
                      rewritten.find("is given above") != std::string::npos,
                  r.commented)
            << rewritten;
        EXPECT_TRUE(rewritten.ends_with("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n")) << rewritten;
        for (const char* shell : {"/bin/dash", "/bin/bash"}) {
            auto sourced = source_in(shell, sandbox);
            EXPECT_EQ(sourced.exit_status, 0) << shell << ": " << rewritten;
            EXPECT_EQ(sourced.err, "") << shell << ": " << rewritten;
            EXPECT_EQ(sourced.out, sandbox.home + "/Desktop\n") << shell << ": " << rewritten;
        }
        // Read and rewritten again, the list comes back byte for byte.
        sandbox.write_defaults("DESKTOP=Desktop\nTEMPLATES=Templates\n");
        result = sandbox.run({});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
                  rewritten + "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n");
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
