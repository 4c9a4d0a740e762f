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
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "sandbox_home.h"

namespace {

using testing_support::read_file;
using testing_support::run_request;
using testing_support::run_result;
using testing_support::write_file;
using updater_testing::directory_entries;
using updater_testing::run_bounded;
using updater_testing::sandbox_home;

const std::string header(updater::list_file_header);
const std::string lock_name = ".homeplaces.dirs.lock";

// The assignments a list file's text holds, read as the updater reads them.
updater::assignment_list read_list_text(const std::string& text) {
    updater::assignment_list list;
    updater::read_list_text(updater::copy_of_text(text), list);
    return list;
}

bool has_name(const updater::assignment_list& list, const std::string& name) {
    return updater::find_assignment(list, name).has_value();
}

// Starts every request at once and waits for all of them.
std::vector<run_result> run_all(const std::vector<run_request>& requests) {
    std::vector<run_result> results(requests.size());
    std::vector<std::thread> runs;
    runs.reserve(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i)
        runs.emplace_back([&, i] { results[i] = testing_support::run(requests[i]); });
    for (std::thread& run : runs)
        run.join();
    return results;
}

// Forty --set runs of forty names, each request shaped by `shape` after the environment is set.
std::vector<run_result> forty_set_runs(const sandbox_home& sandbox,
                                       const std::function<void(run_request&, int)>& shape) {
    std::vector<run_request> requests(40);
    const std::vector<std::string> environment = sandbox.environment();
    for (int i = 0; i < 40; ++i) {
        run_request& request = requests[static_cast<std::size_t>(i)];
        request.program = sandbox.program;
        request.environment = environment;
        request.arguments = {"--set", "NEW" + std::to_string(i), "/new"};
        updater_testing::bound_the_run(request);
        shape(request, i);
    }
    return run_all(requests);
}

void expect_all_forty(const std::vector<run_result>& results, const std::string& list_path) {
    for (const run_result& result : results) {
        EXPECT_FALSE(result.signalled) << "signal " << result.signal;
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.err, "");
    }
    updater::assignment_list list = read_list_text(read_file(list_path).value_or(""));
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(has_name(list, "NEW" + std::to_string(i))) << "NEW" << i << " lost";
    EXPECT_TRUE(has_name(list, "OLD"));
}

// Holds the lock that a run of the user holds while it replaces `list`.
struct held_lock {
    explicit held_lock(const std::string& lock_file)
        : descriptor(open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        EXPECT_GE(descriptor, 0) << lock_file;
        EXPECT_EQ(0, flock(descriptor, LOCK_EX));
    }
    ~held_lock() { close(descriptor); }
    held_lock(const held_lock&) = delete;
    held_lock& operator=(const held_lock&) = delete;
    int descriptor;
};

TEST(LeftoverCleanup, RemovesOnlyTheTemporariesOfRunsAndNothingOfTheUser) {
    for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
        SCOPED_TRACE(updater_testing::run_kind(arguments));
        sandbox_home sandbox;
        sandbox.write_defaults("DESKTOP=Desktop\n");
        // Beside a list in place, and beside the end of a linked one.
        sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
        const std::string data = sandbox.dir / "data";
        write_file(data + "/dirs", header + "XDG_OTHER_DIR=\"/other\"\n");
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
        ASSERT_EQ(
            0, link(sandbox.list_path().c_str(), sandbox.config("homeplaces.dirsHardLk").c_str()));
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
        sandbox_home through_link;
        through_link.write_defaults("DESKTOP=Desktop\n");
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

TEST(LinkedListFile, LinkMovedWhileRunsGoOnNeverMixesTheTwoFiles) {
    // Each run reads and replaces one file, whichever the link pointed at when it locked.
    sandbox_home sandbox;
    sandbox.write_list("");
    const std::string a = sandbox.dir / "a.dirs", b = sandbox.dir / "b.dirs";
    write_file(a, header + "XDG_AONLY_DIR=\"/a\"\n", 0600);
    write_file(b, header + "XDG_BONLY_DIR=\"/b\"\n", 0600);
    const std::string list = sandbox.list_path(), flip = sandbox.config("flip");
    std::atomic<bool> done = false;
    std::thread flipper([&] {
        for (unsigned i = 0; !done; ++i) {
            unlink(flip.c_str());
            if (symlink((i % 2 == 0 ? a : b).c_str(), flip.c_str()) == 0)
                rename(flip.c_str(), list.c_str());
            std::this_thread::yield();
        }
    });
    const int runs = testing_support::sanitized_build ? 60 : 200;
    std::vector<std::string> failures;
    for (int i = 0; i < runs; ++i) {
        auto result = run_bounded(sandbox, {"--set", "NEW" + std::to_string(i), "/new"});
        if (result.exit_status != 0)
            failures.push_back(std::to_string(i) + ": " + result.err);
    }
    done = true;
    flipper.join();
    EXPECT_EQ(failures, std::vector<std::string>{});
    updater::assignment_list in_a = read_list_text(*read_file(a));
    updater::assignment_list in_b = read_list_text(*read_file(b));
    EXPECT_TRUE(has_name(in_a, "AONLY") && !has_name(in_a, "BONLY"));
    EXPECT_TRUE(has_name(in_b, "BONLY") && !has_name(in_b, "AONLY"));
    for (int i = 0; i < runs; ++i) {
        std::string name = "NEW" + std::to_string(i);
        EXPECT_TRUE(has_name(in_a, name) || has_name(in_b, name)) << name << " lost";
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

TEST(ForeignLinks, LinksAndFilesOfAnotherUserAreNeverWrittenThrough) {
    SKIP_UNLESS_ROOT("to plant links as another user");
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    // Root's own files, out of the user's reach.
    const std::string vault = sandbox.dir / "vault";
    testing_support::make_directories(vault, 0700);
    write_file(vault + "/secret", "root:only:line\n", 0640);
    write_file(vault + "/other", "another:root:file\n", 0640);
    // The user's configuration home, as root's run finds it through XDG_CONFIG_HOME.
    const std::string users = sandbox.dir / "users-config";
    testing_support::make_directories(users, 0700);
    const auto give_away = [](const std::string& path) {
        ASSERT_EQ(0, lchown(path.c_str(), testing_support::unprivileged_id,
                            testing_support::unprivileged_id));
    };
    give_away(users);
    sandbox.extra_environment.push_back("XDG_CONFIG_HOME=" + users);

    struct planted_case {
        const char* what;
        std::function<void()> plant;
    };
    const std::string list = users + "/homeplaces.dirs";
    const planted_case cases[] = {
        {"a link of the user's to root's file",
         [&] {
             ASSERT_EQ(0, symlink((vault + "/secret").c_str(), list.c_str()));
             give_away(list);
         }},
        {"root's link to a link of the user's",
         [&] {
             ASSERT_EQ(0, symlink((vault + "/secret").c_str(), (users + "/hop").c_str()));
             give_away(users + "/hop");
             ASSERT_EQ(0, symlink((users + "/hop").c_str(), list.c_str()));
         }},
        {"the user's own list, a file root does not own",
         [&] {
             write_file(list, header + "XDG_MINE_DIR=\"/mine\"\n", 0600);
             give_away(list);
         }},
    };
    for (const planted_case& c : cases) {
        for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
            SCOPED_TRACE(std::string(c.what) + ", " + updater_testing::run_kind(arguments));
            c.plant();
            auto before = read_file(list);
            auto result = run_bounded(sandbox, arguments);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.err, "Can't save homeplaces.dirs\n");
            EXPECT_EQ(read_file(vault + "/secret"), "root:only:line\n");
            EXPECT_EQ(testing_support::file_mode(vault + "/secret"), 0640);
            EXPECT_EQ(read_file(list), before);
            unlink(list.c_str());
            unlink((users + "/hop").c_str());
        }
    }

    // Nor does a first login make a list, a lock or a locale file of root's in the user's
    // directory, where the user's next login could not replace them.
    ASSERT_EQ(0, symlink((vault + "/other").c_str(), (users + "/homeplaces.locale").c_str()));
    give_away(users + "/homeplaces.locale");
    auto result = run_bounded(sandbox, {});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Can't save homeplaces.dirs\n");
    EXPECT_EQ(read_file(vault + "/other"), "another:root:file\n");
    EXPECT_EQ(directory_entries(users), std::vector<std::string>{"homeplaces.locale"});
    EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{});
}

TEST(DummyOutput, TargetThatIsNoRegularFileIsWrittenIntoNotReplaced) {
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    const std::string expected = header + "XDG_OLD_DIR=\"/old\"\nXDG_DESKTOP_DIR=\"/d\"\n";

    // A link to the run's own standard output, as /dev/stdout is.
    const std::string to_stdout = sandbox.dir / "stdout";
    ASSERT_EQ(0, symlink("/proc/self/fd/1", to_stdout.c_str()));
    auto result = run_bounded(sandbox, {"--dummy-output", to_stdout, "--set", "DESKTOP", "/d"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
    struct stat status {};
    ASSERT_EQ(0, lstat(to_stdout.c_str(), &status));
    EXPECT_TRUE(S_ISLNK(status.st_mode));

    // A FIFO, read while the run writes into it.
    const std::string fifo = sandbox.dir / "fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string read_back;
    std::thread reader([&] { read_back = read_file(fifo).value_or("(unreadable)"); });
    result = run_bounded(sandbox, {"--dummy-output", fifo, "--set", "DESKTOP", "/d"});
    // A run that never opened the FIFO would leave the reader waiting: let it go.
    int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (unblock >= 0)
        close(unblock);
    reader.join();
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_back, expected);
    ASSERT_EQ(0, lstat(fifo.c_str(), &status));
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(
        directory_entries(sandbox.dir.path),
        (std::vector<std::string>{"decoy", "fifo", "group", "home", "passwd", "stdout", "xdg"}));

    if (!testing_support::running_as_root())
        return;
    // A device like /dev/null, made here: root could replace the real one.
    const std::string null_device = sandbox.dir / "null";
    ASSERT_EQ(0, mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)));
    result = run_bounded(sandbox, {"--dummy-output", null_device, "--set", "DESKTOP", "/d"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    ASSERT_EQ(0, lstat(null_device.c_str(), &status));
    EXPECT_TRUE(S_ISCHR(status.st_mode));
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

TEST(SetOperation, PathTheListCannotGiveBackIsRefused) {
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    const std::string before = *read_file(sandbox.list_path());
    // After a newline, a line that reads as a comment or an assignment on its own.
    const std::string refused[] = {
        "/srv/x\n#y",          "/srv/x\n  # y",       "/srv/x\n\t#",
        "/srv/x\nXDG_A_DIR=y", "/srv/x\nXDG_A_DIR y", "/a\nb\n#c\nd",
    };
    for (const std::string& path : refused) {
        auto result = run_bounded(sandbox, {"--set", "MUSIC", path});
        EXPECT_EQ(result.exit_status, 1) << path;
        EXPECT_EQ(result.out,
                  "directory value has a line that would read as a comment or "
                  "another assignment (was " +
                      path + ")\n");
        EXPECT_EQ(read_file(sandbox.list_path()), before);
    }
}

TEST(SetOperation, EveryAcceptedPathReadsBackAndSourcesExactly) {
    sandbox_home sandbox;
    const std::string& h = sandbox.home;
    const std::string accepted[] = {
        "/srv/x\ny#",   "/srv/x\nXDG_A_DIR", "/srv/x\nXDG_", "/srv/x\n\n",      "/srv/x\n\"",
        "/srv/x\n\\#y", "/s\n$HOME/#",       h + "/a\nb",    "/x\r\n\r#" + h,   "/e\\\n\\",
        "/q\"\n\"q",    "/t\n\tXDG_",        "/srv/#x",      "/srv/x\n`#`\n$y",
    };
    std::string script = ". \"$1\" && printf '%s\\0'";
    for (std::size_t i = 0; i < std::size(accepted); ++i) {
        std::string name = "P" + std::to_string(i);
        auto result = run_bounded(sandbox, {"--set", name, accepted[i]});
        ASSERT_EQ(result.exit_status, 0) << accepted[i] << ": " << result.out << result.err;
        script += " \"$XDG_" + name + "_DIR\"";
    }
    updater::assignment_list list = read_list_text(*read_file(sandbox.list_path()));
    ASSERT_EQ(list.size(), std::size(accepted));
    std::string expected;
    for (std::size_t i = 0; i < std::size(accepted); ++i) {
        std::string stored =
            accepted[i].starts_with(h + "/") ? accepted[i].substr(h.size() + 1) : accepted[i];
        EXPECT_EQ(list[i].path, stored) << accepted[i];
        expected += accepted[i] + '\0';
    }
    run_request request;
    request.program = "/bin/sh";
    request.arguments = {"-c", script, "sh", sandbox.list_path()};
    request.environment = testing_support::minimal_environment({"HOME=" + h});
    auto result = testing_support::run(request);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
}

TEST(ListWriting, ListThatCannotBeReadCreatesNothingInTheHome) {
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\nMUSIC=Music\n");
    testing_support::make_directories(sandbox.list_path());  // exists, but cannot be read
    auto result = run_bounded(sandbox, {});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Can't save homeplaces.dirs\n");
    EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
}

TEST(RefusedMemory, EndsTheRunWithItsMessageAndKeepsTheList) {
    if (testing_support::sanitized_build)
        GTEST_SKIP() << "the sanitizers need far more address space than the cap";
    struct memory_case {
        const char* what;
        std::string lines;
        std::string program;
        std::vector<std::string> arguments;
    };
    const std::string long_line = "XDG_LONG_DIR=\"/" + std::string(40 << 20, 'x') + "\"\n";
    std::string many_lines;
    for (int i = 0; i < 1500000; ++i)
        many_lines += "XDG_N" + std::to_string(i) + "_DIR=\"/p" + std::to_string(i) + "\"\n";
    const memory_case cases[] = {
        {"one long line",
         long_line + "XDG_AFTER_DIR=\"/after\"\n",
         updater_testing::updater_program,
         {"--set", "DESKTOP", "/d"}},
        {"one long line, queried",
         long_line + "XDG_AFTER_DIR=\"/after\"\n",
         updater_testing::dir_query_program,
         {"AFTER"}},
        {"many lines", many_lines, updater_testing::updater_program, {"--set", "DESKTOP", "/d"}},
    };
    for (const memory_case& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox_home sandbox;
        sandbox.write_list(c.lines);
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
