// SPDX-License-Identifier: MIT
// Every example of the README and the manual pages, pasted as printed by a user whose home is
// /home/ann: a password entry through nss_wrapper, the project's defaults as the system's, the
// built programs first in PATH, and, inside a private mount namespace of the run alone, empty
// file systems over /home, /root, /media and /mnt, a read-only /etc, test and [ where an
// install puts them, and a disk of the user's that the desktop mounted at /media/ann/Data.
// They run as an ordinary user, for whom permission bits count.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/named_cases.h"
#include "common/privileges.h"
#include "common/sanitizers.h"
#include "example_extraction.h"
#include "sandbox_home.h"

namespace {

using docs_testing::example;
using docs_testing::extraction;

constexpr const char* user_home = "/home/ann";
// Where a desktop mounts the user's disk labelled Data: /media/ann is root's, the disk the user's.
constexpr const char* user_media = "/media/ann";
constexpr const char* user_disk = "/media/ann/Data";
const std::string user_disk_options =
    "mode=0700,uid=" + std::to_string(testing_support::unprivileged_id) +
    ",gid=" + std::to_string(testing_support::unprivileged_id);
// What the examples' namespace covers with empty file systems: the homes, and where they may
// keep another disk.
constexpr const char* covered_directories[] = {"/home", "/root", "/media", "/mnt"};
// A run that could not have its own mount namespace (some containers deny it to root).
constexpr int no_namespace_status = 125;
// A run whose account could not be set up before the example.
constexpr int no_account_status = 124;

struct document {
    const char* name;
    std::string path;
    bool roff;
};
// Shows a document by its name in the tests' listing.
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

const std::string pages = MANUAL_PAGES_DIR;
const document documents[] = {
    {"README", README_FILE, false},
    {"xdg_homeplaces_update_1", pages + "/xdg-homeplaces-update.1", true},
    {"xdg_homeplaces_dir_1", pages + "/xdg-homeplaces-dir.1", true},
    {"xdg_homeplaces_ask_1", pages + "/xdg-homeplaces-ask.1", true},
    {"test_1", pages + "/" TEST_PAGE, true},
    {"scripthost_1", pages + "/scripthost.1", true},
    {"homeplaces_dirs_5", pages + "/homeplaces.dirs.5", true},
    {"homeplaces_defaults_5", pages + "/homeplaces.defaults.5", true},
    {"homeplaces_conf_5", pages + "/homeplaces.conf.5", true},
};

extraction examples_of(const document& d) {
    std::optional<std::string> text = testing_support::read_file(d.path);
    if (!text) {
        ADD_FAILURE() << "cannot read " << d.path;
        return {};
    }
    std::string name = d.path.substr(d.path.rfind('/') + 1);
    return d.roff ? docs_testing::roff_examples(name, *text)
                  : docs_testing::markdown_examples(name, *text);
}

std::string single_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Each step's output is followed by a newline, a record separator and the step's status.
constexpr std::string_view step_end = "\n\036";

std::string script_for(const example& e) {
    std::string script = "cd \"$HOME\" || exit 124\n";
    for (const std::string& file : e.files)
        script += "printf 'made for the example\\n' >" + single_quoted(file) + " || exit 124\n";
    if (!e.new_account)
        script += "xdg-homeplaces-update >/dev/null 2>&1 || exit 124\n";
    script += "exec 2>&1\n";
    if (e.steps.empty()) {
        script += "set -e\n";
        for (const std::string& line : e.lines)
            script += line + "\n";
        return script;
    }
    for (const docs_testing::transcript_step& step : e.steps)
        script += step.command + "\nprintf '\\n\\036%d\\n' \"$?\"\n";
    return script;
}

void copy_programs(const std::string& directory,
                   std::initializer_list<std::pair<const char*, const char*>> programs) {
    testing_support::make_directories(directory);
    for (const auto& [name, program] : programs) {
        std::error_code error;
        std::filesystem::copy_file(program, directory + "/" + name, error);
        EXPECT_FALSE(error) << name << ": " << error.message();
    }
}

// Where the examples find the programs under the names a user types: copies, since the build
// tree may lie under a directory that the examples' namespace covers. test and [ are not in
// PATH on an installed system: an example that runs them by name fails, and runs no other.
std::string program_directory(const updater_testing::sandbox_home& sandbox) {
    std::string bin = sandbox.dir / "bin";
    copy_programs(bin, {{"xdg-homeplaces-update", updater_testing::updater_program},
                        {"xdg-homeplaces-dir", updater_testing::dir_query_program},
                        {"xdg-homeplaces-ask", COMPANION_PROGRAM},
                        {"scripthost", SCRIPTHOST_PROGRAM}});
    for (const char* name : {"test", "["})
        testing_support::write_file(bin + "/" + name,
                                    "#!/bin/sh\necho \"${0##*/} is not in PATH: run it by its "
                                    "installed place\" >&2\nexit 127\n",
                                    0755);
    return bin;
}

// A directory the namespace shows test and [ in, as an install puts them: a copy of the
// programs bound over it, and, where it does not exist, an empty file system over its nearest
// ancestor that does, with that ancestor's entries bound back into it.
struct installed_place {
    std::string directory;
    std::string programs;  // the copies
    std::string ancestor;  // empty when `directory` exists
    std::string ancestor_copy;
    struct entry {
        std::string name;
        std::filesystem::file_type type;
        std::string link_target;
    };
    std::vector<entry> entries;
};

installed_place prepare_installed_place(const updater_testing::sandbox_home& sandbox,
                                        const std::string& directory, int number) {
    installed_place place;
    place.directory = directory;
    place.programs = sandbox.dir / ("installed-" + std::to_string(number));
    copy_programs(place.programs, {{"test", EVALUATOR_PROGRAM}, {"[", EVALUATOR_PROGRAM}});
    std::filesystem::path ancestor = directory;
    while (!std::filesystem::exists(ancestor))
        ancestor = ancestor.parent_path();
    if (ancestor == directory)
        return place;
    place.ancestor = ancestor;
    place.ancestor_copy = sandbox.dir / ("ancestor-" + std::to_string(number));
    testing_support::make_directories(place.ancestor_copy);
    for (const std::filesystem::directory_entry& found :
         std::filesystem::directory_iterator(ancestor)) {
        installed_place::entry e{found.path().filename(), found.symlink_status().type(), {}};
        if (e.type == std::filesystem::file_type::symlink)
            e.link_target = std::filesystem::read_symlink(found.path());
        place.entries.push_back(std::move(e));
    }
    return place;
}

// In the child, inside its mount namespace; false when a mount fails.
bool show_installed_place(const installed_place& place) {
    if (!place.ancestor.empty()) {
        if (mount(place.ancestor.c_str(), place.ancestor_copy.c_str(), nullptr, MS_BIND | MS_REC,
                  nullptr) != 0 ||
            mount("tmpfs", place.ancestor.c_str(), "tmpfs", 0, "mode=0755") != 0)
            return false;
        for (const installed_place::entry& e : place.entries) {
            const std::string here = place.ancestor + "/" + e.name;
            const std::string original = place.ancestor_copy + "/" + e.name;
            if (e.type == std::filesystem::file_type::symlink) {
                if (symlink(e.link_target.c_str(), here.c_str()) != 0)
                    return false;
                continue;
            }
            const bool made = e.type == std::filesystem::file_type::directory
                                  ? mkdir(here.c_str(), 0755) == 0
                                  : close(open(here.c_str(), O_CREAT | O_WRONLY, 0644)) == 0;
            if (!made ||
                mount(original.c_str(), here.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
                return false;
        }
        std::error_code error;
        std::filesystem::create_directories(place.directory, error);
        if (error)
            return false;
    }
    return mount(place.programs.c_str(), place.directory.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

void enter_private_mount_namespace(const std::vector<installed_place>& places) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        _exit(no_namespace_status);
    for (const char* covered : covered_directories)
        if (mount("tmpfs", covered, "tmpfs", 0, "mode=0755") != 0)
            _exit(no_namespace_status);
    if (mount("/etc", "/etc", nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        mount(nullptr, "/etc", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0 ||
        mkdir(user_home, 0755) != 0 ||
        chown(user_home, testing_support::unprivileged_id, testing_support::unprivileged_id) != 0 ||
        mkdir(user_media, 0755) != 0 || mkdir(user_disk, 0755) != 0 ||
        mount("tmpfs", user_disk, "tmpfs", 0, user_disk_options.c_str()) != 0)
        _exit(no_namespace_status);
    for (const installed_place& place : places)
        if (!show_installed_place(place))
            _exit(no_namespace_status);
    testing_support::become_unprivileged_user();
}

testing_support::run_result run_example(const example& e) {
    updater_testing::sandbox_home sandbox;
    sandbox.home = user_home;
    sandbox.home_variable = user_home;
    sandbox.locale = "C.UTF-8";
    for (const char* file : {"homeplaces.defaults", "homeplaces.conf"})
        testing_support::write_file(sandbox.system_config + "/" + file,
                                    *testing_support::read_file(DATA_DIR "/" + std::string(file)));
    std::string tmp = sandbox.dir / "tmp";
    testing_support::make_directories(tmp);
    // Open to the user the examples run as: the programs and the password file in it, and its
    // own temporary directory.
    chmod(sandbox.dir.path.c_str(), 0755);
    EXPECT_EQ(
        0, chown(tmp.c_str(), testing_support::unprivileged_id, testing_support::unprivileged_id));
    std::string bin = program_directory(sandbox);
    // Where a Debian package puts them, as the README shows, and where this build does.
    std::vector<installed_place> places;
    for (const char* directory : {"/usr/libexec/brindle", TEST_INSTALL_DIR})
        if (std::none_of(places.begin(), places.end(), [directory](const installed_place& p) {
                return p.directory == directory;
            }))
            places.push_back(
                prepare_installed_place(sandbox, directory, static_cast<int>(places.size())));

    testing_support::run_request request;
    request.program = "/bin/sh";
    request.arguments = {"-c", script_for(e)};
    request.environment = sandbox.environment();
    // A user's session sets LANG, so that an example can set another language, and takes its
    // locales from the system.
    std::erase_if(request.environment, [](const std::string& entry) {
        return entry.starts_with("LC_ALL=") || entry.starts_with("PATH=") ||
               entry.starts_with("LOCPATH=");
    });
    request.environment.insert(request.environment.end(),
                               {"PATH=" + bin + ":/usr/bin:/bin", "LANG=C.UTF-8", "TMPDIR=" + tmp,
                                "USER=ann", "LOGNAME=ann"});
    // libperl leaves memory behind at exit, which the leak checker would count.
    if (testing_support::sanitized_build)
        request.environment.emplace_back("LSAN_OPTIONS=detect_leaks=0");
    request.in_child = [&places] { enter_private_mount_namespace(places); };
    return testing_support::run(request);
}

void check_transcript(const example& e, const testing_support::run_result& result) {
    std::string_view out = result.out;
    for (const docs_testing::transcript_step& step : e.steps) {
        SCOPED_TRACE("$ " + step.command);
        std::size_t end = out.find(step_end);
        if (end == std::string_view::npos) {
            ADD_FAILURE() << "the shell stopped before this command ended; it printed:\n" << out;
            return;
        }
        EXPECT_EQ(out.substr(0, end), step.output);
        out.remove_prefix(end + step_end.size());
        std::size_t status_end = out.find('\n');
        EXPECT_EQ(out.substr(0, status_end), "0") << "the command's exit status";
        out.remove_prefix(status_end + 1);
    }
}

class DocumentExamples : public ::testing::TestWithParam<document> {};

TEST_P(DocumentExamples, EveryExampleIsMarkedAndReadable) {
    extraction found = examples_of(GetParam());
    for (const std::string& problem : found.problems)
        ADD_FAILURE() << problem;
}

TEST_P(DocumentExamples, RunAsPrinted) {
    SKIP_UNLESS_ROOT("to put /home/ann in a private mount namespace");
    // Where the sandboxes go, as the harness chooses it.
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string temporary = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    for (const std::string covered : covered_directories)
        if ((temporary + "/").starts_with(covered + "/"))
            GTEST_SKIP() << "the temporary directory lies under " << covered
                         << ", which the examples' namespace covers";
    for (const example& e : examples_of(GetParam()).examples) {
        SCOPED_TRACE(e.where);
        testing_support::run_result result = run_example(e);
        if (result.exit_status == no_namespace_status)
            GTEST_SKIP() << "needs a private mount namespace, which this system refuses";
        ASSERT_FALSE(result.signalled) << result.out << result.err;
        ASSERT_NE(result.exit_status, no_account_status) << "the account could not be set up:\n"
                                                         << result.out << result.err;
        EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
        check_transcript(e, result);
    }
}

// A page shows its examples line by line as they were read from its source.
TEST_P(DocumentExamples, PageShowsTheExamplesAsRead) {
    const document& d = GetParam();
    if (!d.roff)
        GTEST_SKIP() << "the README is read as it is written";
    testing_support::run_request request;
    request.program = "/usr/bin/man";
    request.arguments = {"-l", "-P", "cat", d.path};
    request.environment =
        testing_support::minimal_environment({"LANG=C.UTF-8", "LC_ALL=", "MANWIDTH=250"});
    testing_support::run_result shown = testing_support::run(request);
    ASSERT_EQ(shown.exit_status, 0) << shown.err;
    std::vector<std::string> shown_lines;
    std::string_view rest = shown.out;
    while (!rest.empty()) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        std::size_t first = line.find_first_not_of(' ');
        if (first != std::string_view::npos)
            shown_lines.emplace_back(line.substr(first));
    }
    for (const example& e : examples_of(d).examples)
        for (const std::string& line : e.lines) {
            std::string text = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
            bool shown_as_read = text.empty() || std::find(shown_lines.begin(), shown_lines.end(),
                                                           text) != shown_lines.end();
            EXPECT_TRUE(shown_as_read) << e.where << ": the page does not show " << text;
        }
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentExamples, ::testing::ValuesIn(documents),
                         testing_support::case_name{});

// The README and every program's page show a program at work.
TEST(DocumentationExamples, EveryProgramsPageAndTheReadmeHaveSome) {
    for (const document& d : documents) {
        bool file_format = std::string_view(d.name).ends_with("_5");
        EXPECT_TRUE(file_format || !examples_of(d).examples.empty()) << d.name;
    }
}

TEST(DocumentationExamples, MarkersAndTranscriptsAreReadAsDocumented) {
    extraction found = docs_testing::markdown_examples("doc.md",
                                                       "Text\n"
                                                       "<!-- example new-account files=a,b -->\n"
                                                       "\n"
                                                       "      $ one \\\n"
                                                       "      two\n"
                                                       "      out\n"
                                                       "\n"
                                                       "      $ three\n"
                                                       "      > four\n"
                                                       "\n"
                                                       "    xdg-homeplaces-dir DESKTOP\n");
    ASSERT_EQ(found.examples.size(), 1U);
    const example& e = found.examples[0];
    EXPECT_EQ(e.where, "doc.md:4");
    EXPECT_TRUE(e.new_account);
    EXPECT_EQ(e.files, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(e.steps.size(), 2U);
    EXPECT_EQ(e.steps[0].command, "one \\\ntwo");
    EXPECT_EQ(e.steps[0].output, "out\n\n");
    EXPECT_EQ(e.steps[1].command, "three\nfour");
    EXPECT_EQ(e.steps[1].output, "");
    ASSERT_EQ(found.problems.size(), 1U);
    EXPECT_EQ(found.problems[0],
              "doc.md:11: a block that runs a program has no marker: "
              "xdg-homeplaces-dir DESKTOP");

    found = docs_testing::roff_examples("page.1",
                                        ".\\\" example\n"
                                        ".PP\n"
                                        ".RS\n"
                                        ".EX\n"
                                        "scripthost \\-e \\(aqprint \"\\(rsn\"\\(aq \\fIx\\fP\n"
                                        ".EE\n"
                                        ".\\\" example bogus\n"
                                        ".EX\n"
                                        "env test \\*(xx\n"
                                        ".EE\n");
    ASSERT_EQ(found.examples.size(), 1U);
    EXPECT_EQ(found.examples[0].lines,
              (std::vector<std::string>{"scripthost -e 'print \"\\n\"' x"}));
    EXPECT_EQ(found.problems,
              (std::vector<std::string>{"page.1:7: unknown marker word \"bogus\"",
                                        "page.1:9: cannot tell how this shows: env test \\*(xx"}));
    for (const char* line :
         {"env test -s notes.txt", "$ [ -r \"$f\" ] && . \"$f\"",
          "cp a \"$(xdg-homeplaces-dir DESKTOP)\"", "find . -exec test -s {} \\;"})
        EXPECT_TRUE(docs_testing::runs_a_program(line)) << line;
    for (const char* line : {"make test", "sudo apt remove xdg-homeplaces", "ctest -R scripthost"})
        EXPECT_FALSE(docs_testing::runs_a_program(line)) << line;
}

}  // namespace
