// SPDX-License-Identifier: MIT
// --rename killed before each system call that changes something: the next plain login (or
// --set) and the next --rename lose no file and leave every entry naming its moved folder.
#include <gtest/gtest.h>

#include <map>

#include "rename_kill_account.h"
#include "sandbox_home.h"
#include "system_call_trace.h"

namespace {

using updater_testing::calls_made;
using updater_testing::changing_calls;
using updater_testing::english_account;
using updater_testing::moved_list;
using updater_testing::sandbox_home;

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
