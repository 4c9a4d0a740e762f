// SPDX-License-Identifier: MIT
// Runs of one user at the same time: each saves on top of what the others saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "bounded_run.h"
#include "common/privileges.h"
#include "concurrent_runs.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "sandbox_home.h"

namespace {

using testing_support::read_file;
using testing_support::run_request;
using testing_support::run_result;
using testing_support::write_file;
using updater_testing::directory_entries;
using updater_testing::expect_all_forty;
using updater_testing::forty_set_runs;
using updater_testing::held_lock;
using updater_testing::lock_name;
using updater_testing::run_bounded;
using updater_testing::sandbox_home;

// Runs the real program from several threads, or against a lock held by the test, and judges it by
// the list file it leaves. The first test starts many runs at once and looks for lost entries, the
// second holds the lock to see a run wait, and the third holds it to see a redirected run pass.
// held_lock plays the other run: it takes the same lock file with flock and gives it up on
// release() or at the end of its scope.
const std::string header(updater::list_file_header);

// The assignments of a whole list file, or a failure that names what is wrong with it.
::testing::AssertionResult parse_whole_list(const std::string& text,
                                            std::vector<updater::dir_assignment>& into) {
    if (!text.starts_with(header))
        return ::testing::AssertionFailure() << "no header: " << text;
    for (std::size_t start = header.size(); start < text.size();) {
        // Each line is parsed on its own, so this works only for lists whose paths hold no
        // newline, as is the case in these tests.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return ::testing::AssertionFailure() << "unterminated last line: " << text;
        auto parsed = updater::parse_list_line(text.substr(start, end - start));
        if (!parsed)
            return ::testing::AssertionFailure() << "not an assignment: " << text;
        into.push_back(*parsed);
        start = end + 1;
    }
    return ::testing::AssertionSuccess();
}

// The first entry with the name decides; a later duplicate with the right path would not help.
bool holds(const std::vector<updater::dir_assignment>& list, const std::string& name,
           const std::string& path) {
    for (const updater::dir_assignment& a : list) {
        if (a.name == name)
            return a.path == path;
    }
    return false;
}

TEST(ListLock, ConcurrentRunsLoseNoUpdate) {
    // Fifty --set runs of fifty names, and logins among them that add the defaults.
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\nMUSIC=Music\n");
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    const std::vector<std::string> environment = sandbox.environment();
    constexpr int set_runs = 50, logins = 5;
    std::mutex failures_lock;
    std::vector<std::string> failures;
    std::vector<std::thread> runs;
    runs.reserve(set_runs + logins);
    for (int i = 0; i < set_runs + logins; ++i) {
        // The index is captured by value because the loop goes on changing it. The rest is shared
        // by reference and outlives the threads, which are joined below.
        runs.emplace_back([&, i] {
            std::string name = "NEW" + std::to_string(i);
            testing_support::run_request request;
            request.program = sandbox.program;
            if (i < set_runs)
                request.arguments = {"--set", name, "/new/" + name};
            request.environment = environment;
            updater_testing::bound_the_run(request);
            auto result = testing_support::run(request);
            // Right after a run has saved, the list is whole and holds its change.
            std::vector<updater::dir_assignment> list;
            // Other runs may be saving at this very moment, so this read also shows that a reader
            // does not meet a half-written list.
            auto saved = parse_whole_list(*testing_support::read_file(sandbox.list_path()), list);
            std::string failure;
            if (result.exit_status != 0)
                failure = "run " + name + ": status " + std::to_string(result.exit_status) + " " +
                          result.err;
            else if (!saved)
                failure = saved.message();
            else if (i < set_runs && !holds(list, name, "/new/" + name))
                failure = name + " missing right after its run";
            else if (i >= set_runs && !holds(list, "DESKTOP", "Desktop"))
                failure = "DESKTOP missing right after a login";
            if (!failure.empty()) {
                // Threads only collect their failures, under the mutex, and the main thread
                // reports them together after the joins.
                std::lock_guard<std::mutex> guard(failures_lock);
                failures.push_back(failure);
            }
        });
    }
    for (std::thread& t : runs)
        t.join();
    EXPECT_EQ(failures, std::vector<std::string>{});

    std::vector<updater::dir_assignment> list;
    ASSERT_TRUE(parse_whole_list(*testing_support::read_file(sandbox.list_path()), list));
    EXPECT_TRUE(holds(list, "OLD", "/old"));
    EXPECT_TRUE(holds(list, "DESKTOP", "Desktop"));
    EXPECT_TRUE(holds(list, "MUSIC", "Music"));
    for (int i = 0; i < set_runs; ++i) {
        std::string name = "NEW" + std::to_string(i);
        EXPECT_TRUE(holds(list, name, "/new/" + name)) << name;
    }
    // One old entry, two defaults and fifty names make 53: the five logins add DESKTOP and MUSIC
    // once between them, not once each.
    EXPECT_EQ(list.size(), 1U + 2U + set_runs);
    // The lock file stays behind after the runs, but no temporary file does.
    EXPECT_EQ(directory_entries(sandbox.config("")),
              (std::vector<std::string>{".homeplaces.dirs.lock", "homeplaces.dirs"}));
}

TEST(ListLock, RunWaitsForTheRunThatHoldsTheList) {
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    const std::string before = *testing_support::read_file(sandbox.list_path());
    held_lock other(sandbox.config(".homeplaces.dirs.lock"));
    // Atomic because the main thread reads it while the run is still going. The result needs no
    // such care, as it is read only after join().
    std::atomic<bool> finished = false;
    testing_support::run_result result;
    std::thread run([&] {
        result = run_bounded(sandbox, {"--set", "DESKTOP", "/d"});
        finished = true;
    });
    // However slow the machine, the run cannot have saved while the lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(finished);
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()), before);
    // Must come before join(), or the test would wait for a run that is itself waiting for this
    // lock.
    other.release();
    run.join();
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The new entry goes after the existing ones, whose bytes stay as they were.
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()), before + "XDG_DESKTOP_DIR=\"/d\"\n");
}

TEST(ListLock, DummyOutputReplacesNothingOfTheUserAndDoesNotWait) {
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    held_lock other(sandbox.config(".homeplaces.dirs.lock"));
    std::string target = sandbox.dir / "out.dirs";
    auto result = run_bounded(sandbox, {"--dummy-output", target, "--set", "DESKTOP", "/d"});
    EXPECT_FALSE(result.signalled) << "waited for the lock";
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(testing_support::read_file(target),
              header + "XDG_OLD_DIR=\"/old\"\nXDG_DESKTOP_DIR=\"/d\"\n");
    EXPECT_FALSE(testing_support::exists(sandbox.dir / ".out.dirs.lock")) << "a lock left behind";
}

TEST(ListLock, HolderSlowerThanTheWaitLeavesALoginUndoneAndASetWaits) {
    // The other run holds the list longer than a login waits but not as long as a --set does,
    // and then saves a list of its own. Every run that says it saved must be in the end.
    struct holder_case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const holder_case cases[] = {
        {{}, 1, "Another run holds homeplaces.dirs; nothing changed\n"},
        {{"--set", "MUSIC", "/m"}, 0, ""},
    };
    std::vector<std::thread> runs;
    runs.reserve(std::size(cases));
    for (const holder_case& c : cases) {
        runs.emplace_back([&c] {
            SCOPED_TRACE(updater_testing::run_kind(c.arguments));
            sandbox_home sandbox;
            sandbox.write_defaults("DESKTOP=Desktop\n");
            sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
            held_lock other(sandbox.config(".homeplaces.dirs.lock"));
            std::thread holder([&] {
                std::this_thread::sleep_for(std::chrono::seconds(8));
                const std::string temporary = sandbox.config(".holder");
                testing_support::write_file(
                    temporary, header + "XDG_OLD_DIR=\"/old\"\nXDG_HELD_DIR=\"/held\"\n", 0600);
                EXPECT_EQ(0, std::rename(temporary.c_str(), sandbox.list_path().c_str()));
                other.release();
            });
            testing_support::run_request request;
            request.arguments = c.arguments;
            updater_testing::bound_the_run(request, 45);
            auto result = sandbox.run_request(request);
            holder.join();
            EXPECT_FALSE(result.signalled) << "signal " << result.signal;
            EXPECT_EQ(result.exit_status, c.status) << result.err;
            EXPECT_EQ(result.err, c.err);
            std::vector<updater::dir_assignment> list;
            ASSERT_TRUE(parse_whole_list(*testing_support::read_file(sandbox.list_path()), list));
            EXPECT_TRUE(holds(list, "HELD", "/held"));
            if (result.exit_status == 0) {
                EXPECT_TRUE(holds(list, "MUSIC", "/m")) << "saved, then lost";
            } else {
                EXPECT_EQ(list.size(), 2U);
                EXPECT_EQ(updater_testing::entries_but_locks(sandbox.home),
                          std::vector<std::string>{".config"});
                EXPECT_FALSE(testing_support::exists(sandbox.config("homeplaces.locale")));
            }
        });
    }
    for (std::thread& run : runs)
        run.join();
}

// Fifty --set runs at once as the unprivileged user, each shaped further in the child.
std::vector<testing_support::run_result> fifty_unprivileged_set_runs(
    const sandbox_home& sandbox, const std::function<void()>& in_child) {
    const std::vector<std::string> environment = sandbox.environment();
    std::vector<testing_support::run_result> results(50);
    std::vector<std::thread> runs;
    runs.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        runs.emplace_back([&, i] {
            testing_support::run_request request;
            request.program = sandbox.program;
            request.environment = environment;
            request.arguments = {"--set", "NEW" + std::to_string(i), "/new"};
            updater_testing::bound_the_run(request, 45);
            std::function<void()> bound = request.in_child;
            request.in_child = [bound, &in_child] {
                bound();
                in_child();
                testing_support::become_unprivileged_user();
            };
            results[i] = testing_support::run(request);
        });
    }
    for (std::thread& run : runs)
        run.join();
    return results;
}

TEST(ListLock, LockFileThatCannotBeOpenedForWritingStillLocks) {
    SKIP_UNLESS_ROOT("to give the configuration away and to own a lock file the user cannot");
    struct lock_case {
        const char* what;
        int existing_mode;  // of a lock file of root's already there; -1 for none
        mode_t umask;
    };
    const lock_case cases[] = {
        {"a lock file of root's that the user may only read", 0644, 022},
        {"a lock file made under a umask that leaves its owner no write", -1, 0222},
    };
    for (const lock_case& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox_home sandbox;
        sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
        const std::string lock_file = sandbox.config(".homeplaces.dirs.lock");
        for (const std::string& path : {sandbox.config(""), sandbox.list_path()})
            ASSERT_EQ(0, chown(path.c_str(), testing_support::unprivileged_id,
                               testing_support::unprivileged_id));
        if (c.existing_mode >= 0)
            testing_support::write_file(lock_file, "", static_cast<mode_t>(c.existing_mode));
        chmod(sandbox.dir.path.c_str(), 0755);
        const mode_t mask = c.umask;
        auto results = fifty_unprivileged_set_runs(sandbox, [mask] { umask(mask); });
        std::vector<updater::dir_assignment> list;
        ASSERT_TRUE(parse_whole_list(*testing_support::read_file(sandbox.list_path()), list));
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i].exit_status, 0) << results[i].err;
            EXPECT_EQ(results[i].err, "");
            if (results[i].exit_status == 0) {
                EXPECT_TRUE(holds(list, "NEW" + std::to_string(i), "/new"))
                    << "NEW" << i << " lost";
            }
        }
        if (c.existing_mode < 0) {
            EXPECT_EQ(testing_support::file_mode(lock_file), 0600);
        }
    }
}

TEST(ListLock, LockFileThatCannotBeOpenedAtAllChangesNothing) {
    SKIP_UNLESS_ROOT("to own a lock file that the user can neither read nor write");
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    const std::string before = *testing_support::read_file(sandbox.list_path());
    for (const std::string& path : {sandbox.home, sandbox.config(""), sandbox.list_path()})
        ASSERT_EQ(0, chown(path.c_str(), testing_support::unprivileged_id,
                           testing_support::unprivileged_id));
    const std::string lock_file = sandbox.config(".homeplaces.dirs.lock");
    testing_support::write_file(lock_file, "", 0000);
    for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
        SCOPED_TRACE(updater_testing::run_kind(arguments));
        auto result = sandbox.run_unprivileged(arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "Can't open the lock file " + lock_file + ": Permission denied\n");
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()), before);
        EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
    }
}

TEST(ListLock, FileSystemWithoutLocksIsToldOnceAndTheRunGoesOn) {
    for (int error : {ENOLCK, EOPNOTSUPP, ENOSYS}) {
        for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
            SCOPED_TRACE(updater_testing::run_kind(arguments) + ", error " + std::to_string(error));
            sandbox_home sandbox;
            sandbox.write_defaults("DESKTOP=Desktop\n");
            sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
            sandbox.file_system_faults = {"BRINDLE_FLOCK_ERROR=" + std::to_string(error)};
            auto result = run_bounded(sandbox, arguments);
            EXPECT_EQ(result.exit_status, 0) << result.err;
            EXPECT_EQ(result.err,
                      "homeplaces.dirs cannot be locked here; going on without a lock\n");
            std::vector<updater::dir_assignment> list;
            ASSERT_TRUE(parse_whole_list(*testing_support::read_file(sandbox.list_path()), list));
            EXPECT_TRUE(holds(list, "DESKTOP", arguments.empty() ? "Desktop" : "/d"));
        }
    }
}

TEST(ListLock, ConfigurationDirectoryItsOwnerCannotReadStillLocks) {
    SKIP_UNLESS_ROOT("to give the configuration directory away");
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    for (const std::string& path : {sandbox.config(""), sandbox.list_path()})
        ASSERT_EQ(0, chown(path.c_str(), testing_support::unprivileged_id,
                           testing_support::unprivileged_id));
    ASSERT_EQ(0, chmod(sandbox.config("").c_str(), 0300));
    chmod(sandbox.dir.path.c_str(), 0755);
    auto results = forty_set_runs(sandbox, [](run_request& request, int) {
        std::function<void()> bound = request.in_child;
        request.in_child = [bound] {
            bound();
            testing_support::become_unprivileged_user();
        };
    });
    expect_all_forty(results, sandbox.list_path());
}

TEST(ListLock, OneFileReachedThroughTwoConfigurationHomesIsLockedOnce) {
    sandbox_home sandbox;
    const std::string shared = sandbox.dir / "shared/list.dirs";
    write_file(shared, header + "XDG_OLD_DIR=\"/old\"\n", 0600);
    const std::string first = sandbox.dir / "first", second = sandbox.dir / "second";
    for (const std::string& home : {first, second}) {
        testing_support::make_directories(home);
        ASSERT_EQ(0, symlink(shared.c_str(), (home + "/homeplaces.dirs").c_str()));
    }
    auto results = forty_set_runs(sandbox, [&](run_request& request, int i) {
        request.environment.push_back("XDG_CONFIG_HOME=" + (i % 2 == 0 ? first : second));
    });
    expect_all_forty(results, shared);
    EXPECT_EQ(directory_entries(sandbox.dir / "shared"),
              (std::vector<std::string>{".list.dirs.lock", "list.dirs"}));
}

TEST(ListLock, DummyOutputThatNamesTheListTakesItsLock) {
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    auto results = forty_set_runs(sandbox, [&](run_request& request, int) {
        request.arguments.insert(request.arguments.begin(),
                                 {"--dummy-output", sandbox.list_path()});
    });
    expect_all_forty(results, sandbox.list_path());
}

TEST(ListLock, HeldLockDelaysARunBySecondsAtMostAndIsReported) {
    // A login waits 5 s and a --set 30 s, both at once, for a run that never lets go.
    std::vector<std::thread> runs;
    runs.reserve(updater_testing::list_replacing_runs.size());
    for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
        runs.emplace_back([&arguments] {
            SCOPED_TRACE(updater_testing::run_kind(arguments));
            sandbox_home sandbox;
            sandbox.write_defaults("DESKTOP=Desktop\n");
            sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
            const std::string before = *read_file(sandbox.list_path());
            held_lock hung_run(sandbox.config(lock_name));
            run_request request;
            request.arguments = arguments;
            updater_testing::bound_the_run(request, 45);
            auto result = sandbox.run_request(request);
            ASSERT_FALSE(result.signalled) << "still waiting after the alarm";
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.err, "Another run holds homeplaces.dirs; nothing changed\n");
            EXPECT_EQ(read_file(sandbox.list_path()), before);
            EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
            EXPECT_EQ(directory_entries(sandbox.config("")),
                      (std::vector<std::string>{lock_name, "homeplaces.dirs"}));
        });
    }
    for (std::thread& run : runs)
        run.join();
}

TEST(ListLock, SlowDiskLosesNoUpdateOfFortyRuns) {
    // Each run holds the list for longer than 5 s divided by forty: the last ones wait past
    // the time a login would, as a --set may.
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    sandbox.file_system_faults = {"BRINDLE_SLOW_FSYNC_MS=200"};
    auto results = forty_set_runs(
        sandbox, [](run_request& request, int) { updater_testing::bound_the_run(request, 60); });
    expect_all_forty(results, sandbox.list_path());
}

TEST(ListLock, LockOnTheConfigurationDirectoryItselfIsNotWaitedFor) {
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    int directory = open(sandbox.config("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(0, flock(directory, LOCK_EX));
    auto result = run_bounded(sandbox, {"--set", "DESKTOP", "/d"});
    close(directory);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

// A run decides without the lock and takes it only when it writes something: another run
// holding the list holds up only a run that must write, and a journal beside the list always
// needs the lock.
TEST(ListLock, RunWithNothingToWriteTakesNoLock) {
    struct row {
        const char* what;
        std::vector<std::string> arguments;
        bool journal;
        int status;
        const char* err;
    } rows[] = {
        {"an up-to-date login", {}, false, 0, ""},
        {"--force with the names as they are", {"--force"}, false, 0, ""},
        {"a login with a journal beside the list",
         {},
         true,
         1,
         "Another run holds homeplaces.dirs; nothing changed\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sandbox_home sandbox;
        sandbox.write_defaults("DESKTOP=Desktop\n");
        sandbox.write_list("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
        testing_support::make_directories(sandbox.home + "/Desktop");
        if (r.journal)
            write_file(sandbox.config("homeplaces.renames"), "xdg-homeplaces-update renames 1\n",
                       0600);
        const std::string before = *read_file(sandbox.list_path());
        held_lock other(sandbox.config(lock_name));
        auto result = run_bounded(sandbox, r.arguments);
        ASSERT_FALSE(result.signalled) << "still waiting after the alarm";
        EXPECT_EQ(result.exit_status, r.status) << result.err;
        EXPECT_EQ(result.err, r.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(read_file(sandbox.list_path()), before);
    }
}

TEST(ListLock, UpToDateLoginNeedsNoWritableConfigurationDirectory) {
    SKIP_UNLESS_ROOT("to give the home to a user who cannot write its configuration directory");
    // A provisioned ~/.config of mode 0555, as a read-only mount or a list seeded without a
    // lock file leave it: only a run that must write needs the lock file it cannot make.
    struct row {
        const char* what;
        const char* defaults;
        int status;
        const char* err;
    } rows[] = {
        {"nothing to write", "DESKTOP=Desktop\n", 0, ""},
        {"a default to add", "DESKTOP=Desktop\nMUSIC=Music\n", 1, "Can't save homeplaces.dirs\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sandbox_home sandbox;
        sandbox.write_defaults(r.defaults);
        sandbox.write_list("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
        testing_support::make_directories(sandbox.home + "/Desktop");
        const std::string before = *read_file(sandbox.list_path());
        for (const std::string& path :
             {sandbox.home, sandbox.home + "/Desktop", sandbox.config(""), sandbox.list_path()})
            ASSERT_EQ(0, chown(path.c_str(), testing_support::unprivileged_id,
                               testing_support::unprivileged_id));
        ASSERT_EQ(0, chmod(sandbox.config("").c_str(), 0555));
        auto result = sandbox.run_unprivileged({});
        EXPECT_EQ(result.exit_status, r.status) << result.err;
        EXPECT_EQ(result.err, r.err);
        EXPECT_EQ(read_file(sandbox.list_path()), before);
        EXPECT_EQ(directory_entries(sandbox.config("")),
                  std::vector<std::string>{"homeplaces.dirs"});
        EXPECT_EQ(directory_entries(sandbox.home),
                  (std::vector<std::string>{".config", "Desktop"}));
    }
}

}  // namespace
