// SPDX-License-Identifier: MIT
// The companion killed before each system call that changes something, once the user chose to
// rename: the next login and the next companion lose no file and leave every entry naming its
// moved folder, as after a --rename killed on the way.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "companion_runs.h"
#include "rename_kill_account.h"
#include "test_bus.h"
#include "test_service.h"

namespace {

using updater_testing::english_account;

struct CompanionKills : ::testing::Test {
    companion_testing::test_bus bus;
    companion_testing::test_service service;

    void SetUp() override {
        if (companion_testing::dbus_daemon_program().empty())
            GTEST_SKIP() << "dbus-daemon is not installed, so there is no session bus to test on";
        ASSERT_NO_FATAL_FAILURE(companion_testing::start_test_bus(bus));
        ASSERT_NO_FATAL_FAILURE(
            companion_testing::start_test_service(service, bus, {"--capabilities=actions"}));
    }
    void TearDown() override { companion_testing::stop_test_bus(bus); }

    companion_testing::companion_run rename_traced(const english_account& account,
                                                   const std::vector<std::string>& options) {
        std::vector<std::string> strace = {"/usr/bin/strace", "-f", "-qq", "-e",
                                           std::string("trace=") + updater_testing::changing_calls};
        strace.insert(strace.end(), options.begin(), options.end());
        return companion_testing::run_companion(account, bus.address, &service,
                                                "action {id} rename", {}, strace);
    }
};

TEST_F(CompanionKills, KilledAtEveryCallTheNextLoginAndCompanionFinishTheMoves) {
    std::map<std::string, int> counts;
    {
        english_account account;
        const std::string trace = account.dir / "trace";
        const companion_testing::companion_run run = rename_traced(account, {"-o", trace});
        if (run.status != 0 && run.shown.empty())
            GTEST_SKIP() << "strace cannot trace the companion here";
        ASSERT_EQ(run.shown.size(), 2U) << "the question and the result";
        ASSERT_EQ(testing_support::read_file(account.list_path()), updater_testing::moved_list);
        account.expect_every_file_once(true);
        counts = updater_testing::calls_made(trace);
    }
    ASSERT_GT(counts["renameat"] + counts["renameat2"] + counts["rename"], 0);
    int kills = 0;
    int journals_left = 0;
    for (const auto& [name, count] : counts) {
        for (int when = 1; when <= count; ++when) {
            SCOPED_TRACE("killed before " + name + " number " + std::to_string(when));
            english_account account;
            ++kills;
            static_cast<void>(rename_traced(
                account, {"-o", "/dev/null", "-e",
                          "inject=" + name + ":signal=SIGKILL:when=" + std::to_string(when)}));
            account.expect_every_file_once(false);
            journals_left += testing_support::exists(account.config("homeplaces.renames")) ? 1 : 0;

            const testing_support::run_result login = account.run({});
            EXPECT_EQ(login.exit_status, 0) << login.err;
            account.expect_every_file_once(false);
            account.expect_entries_name_folders();

            // Asked again while folders still have the other names, and renamed.
            const companion_testing::companion_run again = companion_testing::run_companion(
                account, bus.address, &service, "action {id} rename");
            EXPECT_EQ(again.status, 0);
            account.expect_every_file_once(true);
            EXPECT_EQ(testing_support::read_file(account.list_path()), updater_testing::moved_list);
            // No journal, nor a temporary one of it or of the list, is left. A kill between the
            // journal's removal and the locale's record leaves no record (and perhaps its
            // temporary, until a run writes it), which nothing then needs: the folders have this
            // language's names, so no login hints and the companion asks nothing.
            std::vector<std::string> left = updater_testing::entries_but_locks(account.config(""));
            std::erase_if(left, [](const std::string& name) {
                return name == "homeplaces.locale" || name.starts_with(".homeplaces.locale.tmp-");
            });
            EXPECT_EQ(left, std::vector<std::string>{"homeplaces.dirs"});
            EXPECT_EQ(
                testing_support::read_file(account.config("homeplaces.locale")).value_or("de_DE"),
                "de_DE");
            EXPECT_EQ(account.run({}).err, "");
            if (HasFailure())
                return;
        }
    }
    RecordProperty("kills", kills);
    // Some kills fell between the journal and its removal, which the login then finished.
    EXPECT_GT(journals_left, 0);
}

}  // namespace
