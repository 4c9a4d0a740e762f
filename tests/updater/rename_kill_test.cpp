// SPDX-License-Identifier: MIT
// --rename killed before each system call that changes something: the next plain login (or
// --set) and the next --rename lose no file and leave every entry naming its moved folder.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "common/locales.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "sandbox_home.h"
#include "system_call_trace.h"

namespace {

using updater_testing::sandbox_home;

const std::string header(updater::list_file_header);

// Each file of the user: where it is at first, where it is once its folder has moved, and
// where it is meanwhile, when its folder's parent has moved and the folder not yet.
struct user_file {
    std::string before;
    std::string after;
    std::string meanwhile;
};

const std::vector<user_file> user_files = {
    {"Music/song", "Musik/song", ""},
    {"Documents/letter", "Dokumente/letter", ""},
    {"Documents/Work/report", "Dokumente/Arbeit/report", "Dokumente/Work/report"},
    {"Documents/Projects/plan", "Dokumente/Projects/plan", ""},
    {"Elsewhere/kept", "Elsewhere/kept", ""},
};

const std::string moved_list = header +
                               "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                               "XDG_WORK_DIR=\"$HOME/Dokumente/Arbeit\"\n"
                               "XDG_PROJECTS_DIR=\"$HOME/Dokumente/Projects\"\n"
                               "XDG_DOWNLOAD_DIR=\"$HOME/Elsewhere\"\n";

// An English account in a German session.
struct english_account : sandbox_home {
    english_account() {
        testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
        program = updater_testing::uncatalogued_program;
        locale = "de_DE.UTF-8";
        testing_support::compile_catalogue(
            "msgid \"Music\"\nmsgstr \"Musik\"\n\nmsgid \"Documents\"\nmsgstr \"Dokumente\"\n\n"
            "msgid \"Work\"\nmsgstr \"Arbeit\"\n\nmsgid \"Downloads\"\nmsgstr \"Downloads\"\n",
            data_dir + "/locale/de/LC_MESSAGES/xdg-homeplaces.mo");
        write_defaults(
            "MUSIC=Music\nDOCUMENTS=Documents\nWORK=Documents/Work\nDOWNLOAD=Downloads\n");
        write_list(
            "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
            "XDG_WORK_DIR=\"$HOME/Documents/Work\"\nXDG_PROJECTS_DIR=\"$HOME/Documents/Projects\"\n"
            "XDG_DOWNLOAD_DIR=\"$HOME/Elsewhere\"\n");
        for (const user_file& file : user_files)
            testing_support::write_file(home + "/" + file.before, file.before);
    }

    // Every file in one of its places, once, with what it held; with `moved_only`, in its
    // moved folder.
    void expect_every_file_once(bool moved_only) const {
        for (const user_file& file : user_files) {
            std::vector<std::string> places = {file.after};
            if (!moved_only && file.before != file.after)
                places.push_back(file.before);
            if (!moved_only && !file.meanwhile.empty())
                places.push_back(file.meanwhile);
            int found = 0;
            for (const std::string& place : places) {
                if (auto content = testing_support::read_file(home + "/" + place)) {
                    ++found;
                    EXPECT_EQ(*content, file.before) << place;
                }
            }
            EXPECT_EQ(found, 1) << file.before;
        }
    }

    // Every entry names a folder that exists, one that held the files when it was moved.
    void expect_entries_name_folders() const {
        std::string list = testing_support::read_file(list_path()).value_or("");
        static const std::regex entry("XDG_\\w+_DIR=\"\\$HOME/([^\"]*)\"");
        std::smatch match;
        for (std::size_t start = 0; start < list.size();) {
            std::size_t end = std::min(list.find('\n', start), list.size());
            std::string line = list.substr(start, end - start);
            if (std::regex_match(line, match, entry)) {
                EXPECT_TRUE(testing_support::is_directory(home + "/" + match[1].str())) << line;
            }
            start = end + 1;
        }
    }
};

// How often the run made each call, from a trace of a run that was not killed.
std::map<std::string, int> calls_made(const std::string& trace) {
    std::map<std::string, int> counts;
    for (const updater_testing::traced_call& call : updater_testing::read_trace(trace))
        ++counts[call.name];
    return counts;
}

const char* const changing_calls =
    "openat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,fsync,write";

testing_support::run_result traced_rename(const sandbox_home& sandbox,
                                          std::vector<std::string> strace_options) {
    testing_support::run_request request;
    request.program = "/usr/bin/strace";
    request.arguments = {"-f", "-qq", "-e", std::string("trace=") + changing_calls};
    request.arguments.insert(request.arguments.end(), strace_options.begin(), strace_options.end());
    request.arguments.insert(request.arguments.end(), {sandbox.program, "--rename"});
    request.environment = sandbox.traced_environment();
    return testing_support::run(request);
}

TEST(RenameKills, KilledAtEveryCallTheNextRunsFinishTheMoves) {
    std::map<std::string, int> counts;
    {
        english_account sandbox;
        const std::string trace = sandbox.dir / "trace";
        auto result = traced_rename(sandbox, {"-o", trace});
        if (result.exit_status != 0 && result.err.find("ptrace") != std::string::npos)
            GTEST_SKIP() << "strace cannot trace here: " << result.err;
        ASSERT_EQ(result.exit_status, 0) << result.err;
        ASSERT_EQ(testing_support::read_file(sandbox.list_path()), moved_list);
        sandbox.expect_every_file_once(true);
        counts = calls_made(trace);
    }
    ASSERT_GT(counts["write"], 0);
    int kills = 0, journals_left = 0;
    for (const auto& [name, count] : counts) {
        for (int when = 1; when <= count; ++when) {
            SCOPED_TRACE("killed before " + name + " number " + std::to_string(when));
            english_account sandbox;
            auto killed = traced_rename(
                sandbox, {"-o", "/dev/null", "-e",
                          "inject=" + name + ":signal=SIGKILL:when=" + std::to_string(when)});
            ++kills;
            sandbox.expect_every_file_once(false);
            journals_left += testing_support::exists(sandbox.config("homeplaces.renames")) ? 1 : 0;

            // The next run, a login or a --set that changes no entry, finishes what was begun.
            auto login = when % 2 == 1
                             ? sandbox.run({})
                             : sandbox.run({"--set", "DOWNLOAD", sandbox.home + "/Elsewhere"});
            EXPECT_EQ(login.exit_status, 0) << login.err;
            sandbox.expect_every_file_once(false);
            sandbox.expect_entries_name_folders();

            auto again = sandbox.run({"--rename"});
            EXPECT_EQ(again.exit_status, 0) << again.err;
            sandbox.expect_every_file_once(true);
            EXPECT_EQ(testing_support::read_file(sandbox.list_path()), moved_list);
            // No journal, nor a temporary one, is left.
            EXPECT_EQ(updater_testing::entries_but_locks(sandbox.config("")),
                      (std::vector<std::string>{"homeplaces.dirs", "homeplaces.locale"}));
            EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), "de_DE");
            if (HasFailure())
                return;
        }
    }
    RecordProperty("kills", kills);
    // Some kills fell between the journal and its removal, which the login then finished.
    EXPECT_GT(journals_left, 0);
}

// The journal, the list and the locale file a --rename replaces each reach the disk whole
// before their rename: nothing of a file is written after the sync that makes it last.
TEST(RenameKills, EveryReplacedFileIsSyncedAfterItsLastWrite) {
    english_account sandbox;
    const std::string trace = sandbox.dir / "trace";
    auto result = traced_rename(sandbox, {"-y", "-o", trace});
    if (result.exit_status != 0 && result.err.find("ptrace") != std::string::npos)
        GTEST_SKIP() << "strace cannot trace here: " << result.err;
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::vector<updater_testing::traced_call> calls = updater_testing::read_trace(trace);
    std::map<std::string, std::string> last_call;  // the last write or sync of each temporary
    for (const updater_testing::traced_call& call : calls) {
        const std::size_t path_end = call.arguments.find('>');
        if (call.arguments.find(".tmp-") >= path_end ||
            (call.name != "write" && call.name != "fsync"))
            continue;
        last_call[call.arguments.substr(0, path_end)] = call.name;
    }
    EXPECT_GE(last_call.size(), 3U) << "the journal, the list and the locale file";
    for (const auto& [file, name] : last_call)
        EXPECT_EQ(name, "fsync") << file;
}

}  // namespace
