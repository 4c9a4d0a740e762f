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
#include "common/named_cases.h"
#include "common/privileges.h"
#include "concurrent_runs.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "run_cases.h"
#include "sandbox_home.h"
#include "support/text_utilities.h"

namespace {

using testing_support::case_name;
using updater_testing::check_run_case;
using updater_testing::directory_entries;
using updater_testing::run_bounded;
using updater_testing::run_case;
using updater_testing::RunCases;
using updater_testing::sandbox_home;

// Drives the program through saves that must fail and saves that must succeed, and compares the
// list file byte for byte afterwards. The failures come from a file size limit, a plain file where
// a directory belongs, missing permissions and a target in the root; each must end with status 1
// and one message, and leave what was there untouched. The successes are checked by outside means:
// a shell sources the list, and concurrent runs are counted line by line.
const std::string header(updater::list_file_header);

std::string many_lines() {
    std::string lines;
    for (int i = 0; i < 2000; ++i)
        lines += "XDG_N" + std::to_string(i) + "_DIR=\"/n\"\n";
    return lines;
}

// The file size limit makes the temporary file's writes fail for every user.
void with_a_file_size_limit() {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
}

void open_to_others(sandbox_home& sandbox) {
    ASSERT_EQ(0, chmod(sandbox.list_path().c_str(), 0644));
}

void expect_the_old_list_as_it_was(sandbox_home& sandbox) {
    EXPECT_EQ(testing_support::file_mode(sandbox.list_path()), 0644);
    EXPECT_EQ(directory_entries(sandbox.config("")),
              (std::vector<std::string>{".homeplaces.dirs.lock", "homeplaces.dirs"}));
}

void with_a_file_for_the_configuration_directory(sandbox_home& sandbox) {
    testing_support::write_file(sandbox.home + "/.config", "not a directory");
}

// The user's own home and list, which only permission bits keep from being read.
void with_a_list_its_owner_may_not_read(sandbox_home& sandbox) {
    sandbox.write_list("XDG_MUSIC_DIR=\"/srv/music\"\n");
    ASSERT_EQ(0, chmod(sandbox.list_path().c_str(), 0000));
    for (const std::string& directory : {sandbox.home, sandbox.config("")})
        ASSERT_EQ(0, chown(directory.c_str(), testing_support::unprivileged_id,
                           testing_support::unprivileged_id));
}

INSTANTIATE_TEST_SUITE_P(
    ListWriting, RunCases,
    testing::Values(
        // Failed once only when the buffer is flushed at the end, and once while lines are
        // still being written: the old file is kept byte for byte.
        run_case{.name = "write_failed_at_the_end_keeps_the_old_file",
                 .list = "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                 .prepare = open_to_others,
                 .arguments = {"--set", "DESKTOP", "/d"},
                 .in_child = with_a_file_size_limit,
                 .status = 1,
                 .err = "Can't save homeplaces.dirs\n",
                 .list_after = "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                 .then = expect_the_old_list_as_it_was},
        run_case{.name = "write_failed_on_the_way_keeps_the_old_file",
                 .list = many_lines(),
                 .prepare = open_to_others,
                 .arguments = {"--set", "DESKTOP", "/d"},
                 .in_child = with_a_file_size_limit,
                 .status = 1,
                 .err = "Can't save homeplaces.dirs\n",
                 .list_after = many_lines(),
                 .then = expect_the_old_list_as_it_was},
        run_case{.name = "login_that_cannot_save_fails_and_skips_the_locale_file",
                 .defaults = "DESKTOP=Desktop\n",
                 .prepare = with_a_file_for_the_configuration_directory,
                 .status = 1,
                 .err = "Can't save homeplaces.dirs\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_EQ(testing_support::read_file(sandbox.home + "/.config"),
                                   "not a directory");
                     }},
        run_case{.name = "preview_into_a_missing_directory_is_not_saved",
                 .defaults = "DESKTOP=Desktop\n",
                 .prepare = with_a_file_for_the_configuration_directory,
                 .arguments = {"--dummy-output", "{dir}/missing/parent/dirs"},
                 .status = 1,
                 .err = "Can't save homeplaces.dirs, failed to create directory\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_FALSE(testing_support::exists(sandbox.dir / "missing"));
                     }},
        // A login decides without the lock and makes no lock file; a --set takes the lock
        // first.
        run_case{.name = "list_that_cannot_be_read_is_never_replaced_by_a_login",
                 .defaults = "DESKTOP=Desktop\n",
                 .prepare = with_a_list_its_owner_may_not_read,
                 .unprivileged = true,
                 .status = 1,
                 .err = "Can't read homeplaces.dirs: Permission denied\n",
                 .list_after = "XDG_MUSIC_DIR=\"/srv/music\"\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_EQ(directory_entries(sandbox.config("")),
                                   std::vector<std::string>{"homeplaces.dirs"});
                     }},
        run_case{.name = "list_that_cannot_be_read_is_never_replaced_by_a_set",
                 .defaults = "DESKTOP=Desktop\n",
                 .prepare = with_a_list_its_owner_may_not_read,
                 .arguments = {"--set", "DESKTOP", "/d"},
                 .unprivileged = true,
                 .status = 1,
                 .err = "Can't read homeplaces.dirs: Permission denied\n",
                 .list_after = "XDG_MUSIC_DIR=\"/srv/music\"\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_EQ(directory_entries(sandbox.config("")),
                                   (std::vector<std::string>{".homeplaces.dirs.lock",
                                                             "homeplaces.dirs"}));
                     }},
        run_case{.name = "list_that_cannot_be_read_creates_nothing_in_the_home",
                 .defaults = "DESKTOP=Desktop\nMUSIC=Music\n",
                 // It exists, but cannot be read.
                 .prepare =
                     [](sandbox_home& sandbox) {
                         testing_support::make_directories(sandbox.list_path());
                     },
                 .bounded = true,
                 .status = 1,
                 .err = "Can't save homeplaces.dirs: {config}homeplaces.dirs is not a regular "
                        "file\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_EQ(directory_entries(sandbox.home),
                                   std::vector<std::string>{".config"});
                     }},
        // The root exists; as an unprivileged user the write itself is refused, and nothing in
        // the root is touched.
        run_case{.name = "target_in_the_root_directory_needs_no_directory_made",
                 .arguments = {"--dummy-output", "/brindle-never-written.dirs", "--set", "DESKTOP",
                               "/d"},
                 .unprivileged = true,
                 .status = 1,
                 .err = "Can't save homeplaces.dirs\n",
                 .then =
                     [](sandbox_home&) {
                         EXPECT_FALSE(testing_support::exists("/brindle-never-written.dirs"));
                     }}),
    case_name{});

// The messages are English, the system's error texts in them too, whatever the session's
// language: both programs say the same of the same file.
class GermanSessionCases : public testing::TestWithParam<run_case> {};

TEST_P(GermanSessionCases, SystemErrorTextsStayEnglish) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    sandbox_home sandbox;
    sandbox.locale = "de_DE.UTF-8";
    check_run_case(sandbox, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    ListWriting, GermanSessionCases,
    testing::Values(
        run_case{.name = "lock_file_that_is_a_directory",
                 .defaults = "DESKTOP=Desktop\n",
                 .prepare =
                     [](sandbox_home& sandbox) {
                         testing_support::make_directories(sandbox.config(".homeplaces.dirs.lock"));
                     },
                 .arguments = {"--set", "DESKTOP", "/d"},
                 .status = 1,
                 .err = "Can't open the lock file {config}.homeplaces.dirs.lock: Is a directory\n"},
        run_case{.name = "list_its_owner_may_not_read",
                 .defaults = "DESKTOP=Desktop\n",
                 .prepare = with_a_list_its_owner_may_not_read,
                 .unprivileged = true,
                 .status = 1,
                 .err = "Can't read homeplaces.dirs: Permission denied\n"},
        run_case{.name = "list_its_owner_may_not_read_asked_for",
                 .defaults = "DESKTOP=Desktop\n",
                 .prepare =
                     [](sandbox_home& sandbox) {
                         sandbox.program = updater_testing::dir_query_program;
                         with_a_list_its_owner_may_not_read(sandbox);
                     },
                 .arguments = {"MUSIC"},
                 .unprivileged = true,
                 .status = 1,
                 .err = "xdg-homeplaces-dir: Can't read {config}homeplaces.dirs: Permission "
                        "denied\n"}),
    case_name{});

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
    // One run for each row, so the list grows by an entry at a time and the first path is read and
    // written again by all the later runs.
    for (const row& r : rows) {
        auto result = sandbox.run({"--set", r.name, r.path});
        ASSERT_EQ(result.exit_status, 0) << r.name << ": " << result.err;
    }
    // printf repeats its format for every argument, which ends each path with a zero byte. A
    // newline could not separate them, as one of the paths contains newlines itself. The && turns
    // a list that the shell cannot source into a failed run.
    std::string script = ". \"$1\" && printf '%s\\0'";
    for (const row& r : rows)
        script += " \"$XDG_" + r.name + "_DIR\"";
    testing_support::run_request request;
    request.program = "/bin/sh";
    // After -c and the script, "sh" becomes $0 and the list's path becomes $1, the file that the
    // script sources.
    request.arguments = {"-c", script, "sh", sandbox.list_path()};
    // Paths under the home are written with $HOME, so the shell needs the same home as the runs
    // that saved them.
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
struct differently_read_case {
    const char* name = "";
    std::string line = {};
    std::vector<std::string> names = {};
};

using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

class DifferentlyReadLines : public testing::TestWithParam<differently_read_case> {};

TEST_P(DifferentlyReadLines, FirstRunAfterALineTheShellsReadDifferentlyRewritesTheListOnce) {
    const differently_read_case& c = GetParam();
    sandbox_home sandbox;
    for (const char* directory : {"Desktop", "Other"})
        testing_support::make_directories(sandbox.home + "/" + directory);
    sandbox.write_defaults("DESKTOP=Desktop\n");
    sandbox.write_list("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + c.line);
    std::vector<std::string> names = c.names;
    names.emplace_back("DESKTOP");
    two_readings before = read_by_shell_and_query(sandbox, names);
    ASSERT_NE(before.shell, before.query);
    const ino_t original = list_inode(sandbox);

    auto result = sandbox.run({});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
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

INSTANTIATE_TEST_SUITE_P(
    ListWriting, DifferentlyReadLines,
    testing::Values(differently_read_case{.name = "later_line_of_a_name",
                                          .line = "XDG_DESKTOP_DIR=\"$HOME/Other\"\n",
                                          .names = {"DESKTOP"}},
                    differently_read_case{.name = "line_that_looks_like_an_entry",
                                          .line = "XDG_PICTURES_DIR=$HOME/Other\n",
                                          .names = {"PICTURES"}},
                    differently_read_case{
                        .name = "two_assignments_on_a_line",
                        .line = "XDG_ONE_DIR=\"$HOME/Other\" XDG_TWO_DIR=\"$HOME/Other\"\n",
                        .names = {"ONE", "TWO"}},
                    differently_read_case{.name = "path_that_goes_on_after_its_quote",
                                          .line = "XDG_MUSIC_DIR=\"$HOME\"/Other\n",
                                          .names = {"MUSIC"}}),
    case_name{});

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
struct rewrite_case {
    const char* name = "";
    std::string lines = {};
    bool commented = false;  // the entry-like line becomes a comment
};

class RewrittenConstructs : public testing::TestWithParam<rewrite_case> {};

TEST_P(RewrittenConstructs, RewriteLeavesEveryConstructTheShellsSourceWhole) {
    const std::string not_in_form = "# not read, write XDG_NAME_DIR=\"PATH\": ";
    const rewrite_case& c = GetParam();
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    sandbox.write_list(c.lines);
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
              c.commented)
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

INSTANTIATE_TEST_SUITE_P(
    ListWriting, RewrittenConstructs,
    testing::Values(
        rewrite_case{.name = "line_on_its_own",
                     .lines = "XDG_DOWNLOAD_DIR=/data/downloads\n",
                     .commented = true},
        rewrite_case{.name = "two_assignments_on_a_line",
                     .lines = "XDG_ONE_DIR=\"/srv/one\" XDG_TWO_DIR=\"/srv/two\"\n",
                     .commented = true},
        rewrite_case{.name = "single_quoted_value_over_two_lines",
                     .lines = "XDG_DOCUMENTS_DIR='/data/docs\nmore'\n",
                     .commented = false},
        rewrite_case{.name = "double_quoted_text_over_three_lines",
                     .lines = "NOTE=\"first\nXDG_A_DIR=/x\n\"\n",
                     .commented = false},
        rewrite_case{.name = "entry_in_if_fi",
                     .lines = "if [ -d / ]; then\n  XDG_MUSIC_DIR=/srv/music\nfi\n",
                     .commented = false},
        rewrite_case{.name = "later_line_of_a_name_in_if_fi",
                     .lines = "XDG_MUSIC_DIR=\"$HOME/Music\"\nif true; then\n  "
                              "XDG_MUSIC_DIR=\"$HOME/Other\"\nfi\n"
                              "XDG_PICTURES_DIR=/srv/pictures\n",
                     .commented = true},
        rewrite_case{.name = "entry_in_a_loop",
                     .lines = "while false; do\n  XDG_A_DIR=/x\ndone\n",
                     .commented = false},
        rewrite_case{.name = "entry_in_a_case",
                     .lines = "case x in\nx)\n  XDG_A_DIR=/x\n  ;;\nesac\n",
                     .commented = false},
        rewrite_case{
            .name = "entry_in_braces", .lines = "{\n  XDG_A_DIR=/x\n}\n", .commented = false},
        rewrite_case{.name = "entry_in_a_function",
                     .lines = "f() {\n  XDG_A_DIR=/x\n}\n",
                     .commented = false},
        rewrite_case{
            .name = "entry_in_a_subshell", .lines = "(\n  XDG_A_DIR=/x\n)\n", .commented = false},
        rewrite_case{.name = "entry_in_a_command_substitution",
                     .lines = "X=$(\n  XDG_A_DIR=/x\n  echo x)\n",
                     .commented = false},
        rewrite_case{.name = "entry_in_a_here_document",
                     .lines = "cat >/dev/null <<EOF\nXDG_A_DIR=/x\nEOF\n",
                     .commented = false},
        rewrite_case{.name = "entry_after_a_backslash",
                     .lines = "true \\\nXDG_A_DIR=/x\n",
                     .commented = false},
        rewrite_case{
            .name = "entry_after_and", .lines = "true &&\nXDG_A_DIR=/x\n", .commented = false},
        rewrite_case{.name = "entry_followed_by_or",
                     .lines = "XDG_A_DIR=\"/x\" ||\ntrue\n",
                     .commented = false},
        rewrite_case{
            .name = "entry_after_a_pipe", .lines = "true |\nXDG_A_DIR=/x\n", .commented = false},
        rewrite_case{.name = "entry_whose_quote_closes_lines_below",
                     .lines = "XDG_A_DIR=\"/a\n$HOME\"\nXDG_B_DIR=/b\n",
                     .commented = true}),
    case_name{});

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

// Group rights given to a group the user is not in cannot go to the new file's own group, where
// they would open the list to other people: the new file keeps the owner's rights alone.
TEST(ListWriting, ReplacedListWhoseGroupCannotBeKeptDropsTheGroupRights) {
    SKIP_UNLESS_ROOT("to give the list a group its owner is not in");
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    for (const std::string& directory : {sandbox.home, sandbox.config("")})
        ASSERT_EQ(0, chown(directory.c_str(), testing_support::unprivileged_id,
                           testing_support::unprivileged_id));
    ASSERT_EQ(0, chown(sandbox.list_path().c_str(), testing_support::unprivileged_id, 0));
    ASSERT_EQ(0, chmod(sandbox.list_path().c_str(), 0664));
    auto result = sandbox.run_unprivileged({"--set", "DESKTOP", "/d"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              header + "XDG_OLD_DIR=\"/old\"\nXDG_DESKTOP_DIR=\"/d\"\n");
    struct stat status {};
    ASSERT_EQ(0, stat(sandbox.list_path().c_str(), &status));
    EXPECT_EQ(status.st_uid, testing_support::unprivileged_id);
    EXPECT_EQ(status.st_gid, testing_support::unprivileged_id);
    EXPECT_EQ(testing_support::file_mode(sandbox.list_path()), 0604);
}

}  // namespace
