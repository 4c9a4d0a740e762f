// SPDX-License-Identifier: MIT
// What a run must never do to what is the user's, even when runs race, links move or another
// user planted them: remove it, write it elsewhere, hand it over or wait for ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "bounded_run.h"
#include "common/privileges.h"
#include "common/sanitizers.h"
#include "concurrent_runs.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "sandbox_home.h"

namespace {

using testing_support::read_file;
using testing_support::run_request;
using testing_support::write_file;
using updater_testing::directory_entries;
using updater_testing::run_bounded;
using updater_testing::sandbox_home;

const std::string header(updater::list_file_header);

TEST(LeftoverCleanup, RemovesOnlyTheTemporariesOfRunsAndNothingOfTheUser) {
    for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
        SCOPED_TRACE(updater_testing::run_kind(arguments));
        sandbox_home sandbox;
        sandbox.write_defaults("DESKTOP=Desktop\n");
        // Beside a list in place, and beside the end of a linked one.
        sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
        const std::string data = sandbox.dir / "data";
        write_file(data + "/dirs", header + "XDG_OTHER_DIR=\"/other\"\n");
        // Near misses of the temporary's form, which is a dot, the list's name, ".tmp-" and six
        // characters: these have no dot and ".tmp-" part, five characters, or something after the
        // six.
        const std::vector<std::string> users_files = {
            sandbox.config("homeplaces.dirsbackup"),
            sandbox.config("homeplaces.dirs241220"),
            sandbox.config("homeplaces.dirs123456"),
            sandbox.config("homeplaces.dirsAb12Cz"),
            sandbox.config(".homeplaces.dirs.tmp-Ab12C"),
            sandbox.config(".homeplaces.dirs.tmp-Ab12Cz.bak"),
            data + "/dirsnotes1",
            data + "/dirsdraft2",
            data + "/dirsAb12Cz",
        };
        for (const std::string& path : users_files)
            write_file(path, "the user's " + path + "\n");
        // A second name for the old list. Replacing the list by a rename leaves the old text under
        // this name, while writing into the list in place would change it here too.
        ASSERT_EQ(
            0, link(sandbox.list_path().c_str(), sandbox.config("homeplaces.dirsHardLk").c_str()));
        // Exactly the temporary's form, with a text that breaks off in the middle of a line, as a
        // run that was cut short would leave it.
        write_file(sandbox.config(".homeplaces.dirs.tmp-Zz9yX8"), header + "XDG_HALF", 0600);
        write_file(data + "/.dirs.tmp-Zz9yX8", header + "XDG_HALF", 0600);
        if (testing_support::running_as_root()) {
            // Another user's file of the temporary's form is not the runs' own.
            write_file(sandbox.config(".homeplaces.dirs.tmp-OtHer1"), "not mine\n");
            ASSERT_EQ(0, chown(sandbox.config(".homeplaces.dirs.tmp-OtHer1").c_str(),
                               testing_support::unprivileged_id, testing_support::unprivileged_id));
        }

        auto result = run_bounded(sandbox, arguments);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        // The list of this second account is a link into the data directory of the first, so the
        // leftover to be removed lies where the link ends and not beside the link.
        sandbox_home through_link;
        through_link.write_defaults("DESKTOP=Desktop\n");
        // config("") is the configuration directory itself; no list is written here that would
        // create it, and the link needs it.
        testing_support::make_directories(through_link.config(""));
        ASSERT_EQ(0, symlink((data + "/dirs").c_str(), through_link.list_path().c_str()));
        result = run_bounded(through_link, arguments);
        ASSERT_EQ(result.exit_status, 0) << result.err;

        for (const std::string& path : users_files)
            EXPECT_EQ(read_file(path), "the user's " + path + "\n") << path;
        EXPECT_EQ(read_file(sandbox.config("homeplaces.dirsHardLk")),
                  header + "XDG_OLD_DIR=\"/old\"\n");
        EXPECT_FALSE(testing_support::exists(sandbox.config(".homeplaces.dirs.tmp-Zz9yX8")));
        EXPECT_FALSE(testing_support::exists(data + "/.dirs.tmp-Zz9yX8"));
        if (testing_support::running_as_root()) {
            EXPECT_TRUE(testing_support::exists(sandbox.config(".homeplaces.dirs.tmp-OtHer1")));
        }
    }
}

TEST(DummyOutput, TargetThatIsNoRegularFileIsWrittenIntoNotReplaced) {
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    const std::string expected = header + "XDG_OLD_DIR=\"/old\"\nXDG_DESKTOP_DIR=\"/d\"\n";

    // A link to the run's own standard output, as /dev/stdout is.
    const std::string to_stdout = sandbox.dir / "stdout";
    // The process that opens /proc/self resolves it to itself, so the link leads to the child's
    // standard output and not to that of the test.
    ASSERT_EQ(0, symlink("/proc/self/fd/1", to_stdout.c_str()));
    auto result = run_bounded(sandbox, {"--dummy-output", to_stdout, "--set", "DESKTOP", "/d"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
    struct stat status {};
    // lstat looks at the link itself; stat would describe what it leads to.
    ASSERT_EQ(0, lstat(to_stdout.c_str(), &status));
    EXPECT_TRUE(S_ISLNK(status.st_mode));

    // A FIFO, read while the run writes into it.
    const std::string fifo = sandbox.dir / "fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string read_back;
    // Opening a FIFO blocks until the other end is opened too, so the reading has to happen in a
    // thread of its own, started before the run.
    std::thread reader([&] { read_back = read_file(fifo).value_or("(unreadable)"); });
    result = run_bounded(sandbox, {"--dummy-output", fifo, "--set", "DESKTOP", "/d"});
    // A run that never opened the FIFO would leave the reader waiting: let it go.
    int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // With O_NONBLOCK, opening a FIFO that nobody reads fails at once, which is the normal case
    // after a good run and needs no close.
    if (unblock >= 0)
        close(unblock);
    reader.join();
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_back, expected);
    ASSERT_EQ(0, lstat(fifo.c_str(), &status));
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // These are the names that the sandbox and this test made, so a temporary or a lock file left
    // beside the targets would show up.
    EXPECT_EQ(
        directory_entries(sandbox.dir.path),
        (std::vector<std::string>{"decoy", "fifo", "group", "home", "passwd", "stdout", "xdg"}));

    // Making a device node takes root's rights.
    if (!testing_support::running_as_root())
        return;
    // A device like /dev/null, made here: root could replace the real one.
    const std::string null_device = sandbox.dir / "null";
    ASSERT_EQ(0, mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)));
    result = run_bounded(sandbox, {"--dummy-output", null_device, "--set", "DESKTOP", "/d"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    ASSERT_EQ(0, lstat(null_device.c_str(), &status));
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    // Type and number together show that the node is still the one made above.
    EXPECT_EQ(status.st_rdev, makedev(1, 3));
}

TEST(DummyOutput, OwnDescriptorIsWrittenAsItIsOpenNeverTruncated) {
    // `--dummy-output /dev/stdout >> log` adds to the log, however the descriptor is named.
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    const std::string expected = header + "XDG_OLD_DIR=\"/old\"\nXDG_DESKTOP_DIR=\"/d\"\n";
    const std::string users_link = sandbox.dir / "to-stdout";
    ASSERT_EQ(0, symlink("/dev/stdout", users_link.c_str()));
    const struct {
        std::string target;
        int descriptor;
    } cases[] = {
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev/fd/1", 1},
        {"/proc/self/fd/2", 2},
        {"/proc/thread-self/fd/1", 1},
        {users_link, 1},
        {"/dev/fd/7", 7},
        {"/proc/self/fd/../fd/7", 7},
    };
    const std::string log = sandbox.dir / "log";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        write_file(log, "earlier lines\n");
        run_request request;
        request.arguments = {"--dummy-output", c.target, "--set", "DESKTOP", "/d"};
        updater_testing::bound_the_run(request);
        std::function<void()> bound = request.in_child;
        const int descriptor = c.descriptor;
        request.in_child = [bound, descriptor, &log] {
            bound();
            int appending = open(log.c_str(), O_WRONLY | O_APPEND);
            if (appending < 0 || dup2(appending, descriptor) < 0)
                _exit(125);
        };
        auto result = sandbox.run_request(request);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(read_file(log), "earlier lines\n" + expected);
    }
}

TEST(RefusedMemory, EndsTheRunWithItsMessageAndKeepsTheList) {
    if (testing_support::sanitized_build)
        GTEST_SKIP() << "the sanitizers need far more address space than the cap";
    struct memory_case {
        const char* what;
        std::string lines;
        std::string program;
        std::vector<std::string> arguments;
        std::string defaults;  // for a plain run
    };
    const std::string long_line = "XDG_LONG_DIR=\"/" + std::string(40 << 20, 'x') + "\"\n";
    std::string many_lines;
    for (int i = 0; i < 1500000; ++i)
        many_lines += "XDG_N" + std::to_string(i) + "_DIR=\"/p" + std::to_string(i) + "\"\n";
    const memory_case cases[] = {
        {"one long line",
         long_line + "XDG_AFTER_DIR=\"/after\"\n",
         updater_testing::updater_program,
         {"--set", "DESKTOP", "/d"},
         {}},
        {"one long line, queried",
         long_line + "XDG_AFTER_DIR=\"/after\"\n",
         updater_testing::dir_query_program,
         {"AFTER"},
         {}},
        {"many lines",
         many_lines,
         updater_testing::updater_program,
         {"--set", "DESKTOP", "/d"},
         {}},
        {"one long line, at login",
         long_line,
         updater_testing::updater_program,
         {},
         "MUSIC=Music\n"},
    };
    for (const memory_case& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox_home sandbox;
        sandbox.write_list(c.lines);
        if (!c.defaults.empty())
            sandbox.write_defaults(c.defaults);
        const std::string before = *read_file(sandbox.list_path());
        run_request request;
        request.program = c.program;
        request.arguments = c.arguments;
        request.in_child = [] {
            alarm(20);
            rlimit limit{rlim_t{24} << 20, rlim_t{24} << 20};
            setrlimit(RLIMIT_AS, &limit);
        };
        auto result = sandbox.run_request(request);
        ASSERT_FALSE(result.signalled) << "signal " << result.signal;
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "Out of memory\n");
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(read_file(sandbox.list_path()) == before);
    }
}

}  // namespace
