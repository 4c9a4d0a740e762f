// SPDX-License-Identifier: MIT
// Runs of one user at the same time: each saves on top of what the others saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "bounded_run.h"
#include "list_reader.h"
#include "list_writer.h"
#include "sandbox_home.h"

namespace {

using updater_testing::directory_entries;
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

// Holds the lock the updater takes, as another run of the same user would.
struct held_lock {
    // The lock lasts as long as the open file does. O_CLOEXEC keeps a program started by the test
    // from inheriting the descriptor, which would hold the lock on after release().
    explicit held_lock(const std::string& lock_file)
        : descriptor(open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        EXPECT_GE(descriptor, 0) << lock_file;
        EXPECT_EQ(0, flock(descriptor, LOCK_EX));
    }
    ~held_lock() { release(); }
    // Two copies would close the same descriptor number twice, and the second close could hit a
    // file opened since.
    held_lock(const held_lock&) = delete;
    held_lock& operator=(const held_lock&) = delete;
    void release() {
        if (descriptor >= 0)
            close(descriptor);
        // Marks the lock as given up, so the destructor does nothing after an explicit release().
        descriptor = -1;
    }
    int descriptor;
};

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
    // The lock is held until the end of the test, so a run that wanted it could only be ended from
    // outside, by a signal.
    EXPECT_FALSE(result.signalled) << "waited for the lock";
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The redirected output still starts from the user's list, which is read although another run
    // holds the lock.
    EXPECT_EQ(testing_support::read_file(target),
              header + "XDG_OLD_DIR=\"/old\"\nXDG_DESKTOP_DIR=\"/d\"\n");
}

}  // namespace
