// SPDX-License-Identifier: MIT
// Runs killed while they replace the list, and full file systems: the list is always the old
// one or the new one, whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string_view>
#include <thread>

#include "bounded_run.h"
#include "common/privileges.h"
#include "common/sanitizers.h"
#include "common/user_namespace.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "sandbox_home.h"

namespace {

using updater_testing::directory_entries;
using updater_testing::sandbox_home;

// Expected files are built from the program's own header constant, so the comparisons cover a list
// from its first byte to its last.
const std::string header(updater::list_file_header);

// Starts the program without waiting for it; what it prints is thrown away.
pid_t start_run(const std::string& program, std::vector<std::string> arguments,
                std::vector<std::string> environment) {
    // The program becomes argv[0]. Both vectors are taken by value because posix_spawn wants
    // pointers to writable characters, which the strings' own buffers then provide.
    arguments.insert(arguments.begin(), program);
    // These hold pointers into the strings of `arguments` and `environment`, so neither vector may
    // change from here until the spawn.
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // Both arrays must end in a null pointer, which is how their length is found.
    argv.push_back(nullptr);
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, hence the strerror(error)
    // below.
    int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << std::strerror(error);
    return pid;
}

// Returns the raw wait status, not an exit code: 0 means a normal exit with status 0, and
// WIFSIGNALED tells whether a signal ended the child. A wait interrupted by a signal is simply
// repeated.
int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The entries beside the list other than the list itself and its lock.
std::vector<std::string> leftovers(const sandbox_home& sandbox) {
    // Locks are dropped by the helper and the list here, so what remains is a temporary file or
    // something the test put there.
    std::vector<std::string> names = updater_testing::entries_but_locks(sandbox.config(""));
    std::erase(names, "homeplaces.dirs");
    return names;
}

// Accepts the fixed 21-character prefix followed by exactly six letters or digits, 27 characters
// in all: `.homeplaces.dirs.tmp-Ab12Cz` passes, while five, seven or an underscore among the six
// do not.
bool is_temporary_name(const std::string& name) {
    const std::string base = ".homeplaces.dirs.tmp-";
    if (name.size() != base.size() + 6 || !name.starts_with(base))
        return false;
    for (char c : name.substr(base.size())) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// Set, it replays the kill delays of an earlier run; unset, each run draws its own.
constexpr const char* seed_variable = "BRINDLE_CRASH_SEED";

// An unset or empty variable means a random seed.
unsigned kill_delay_seed() {
    const char* chosen = std::getenv(seed_variable);
    if (chosen == nullptr || *chosen == '\0')
        return std::random_device()();
    unsigned seed = 0;
    const std::string_view text(chosen);
    // The whole text must be one number that fits: `12x` stops before its end, and `-1` is no
    // unsigned number. Either fails the test, though the run goes on with whatever was parsed, 12
    // for the first and 0 for the second.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size())
        << seed_variable << " is not a seed: " << text;
    return seed;
}

// Each round starts a --set with a value of its own, kills it after a random delay and compares
// the whole list with the two texts it may hold. Because every value differs, a list that matches
// neither is a torn or mixed one.
TEST(CrashSafety, RunKilledAtAnyMomentLeavesTheOldListOrTheNew) {
    sandbox_home sandbox;
    // A long list, so that writing it takes a good share of a run.
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += "XDG_OLD" + std::to_string(i) + "_DIR=\"$HOME/old/" + std::to_string(i) + "\"\n";
    // The complete expected file, with DESKTOP as the last entry, where each --set replaces it in
    // place.
    auto list_with = [&](const std::string& path) {
        return header + lines + "XDG_DESKTOP_DIR=\"" + path + "\"\n";
    };
    sandbox.write_list(lines + "XDG_DESKTOP_DIR=\"/p/start\"\n");
    const std::vector<std::string> environment = sandbox.environment();
    auto set_desktop = [&](const std::string& path) {
        return start_run(sandbox.program, {"--set", "DESKTOP", path}, environment);
    };

    // How long a whole run takes here, so that the kills fall all over one.
    constexpr int timed_runs = 5;
    auto started = std::chrono::steady_clock::now();
    // The timed runs set the value the list already has, so they measure complete runs and still
    // leave a known starting state.
    for (int i = 0; i < timed_runs; ++i)
        ASSERT_EQ(wait_for(set_desktop("/p/start")), 0);
    // The mean of the five runs, in microseconds, including the time to start and reap each
    // process.
    auto whole_run = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - started) /
                     timed_runs;
    ASSERT_EQ(testing_support::read_file(sandbox.list_path()), list_with("/p/start"));

    const unsigned seed = kill_delay_seed();
    // The trace is added to every failure reported below, so a failing log carries what is needed
    // to repeat its delays.
    SCOPED_TRACE("seed " + std::to_string(seed) + "; " + seed_variable + "=" +
                 std::to_string(seed) + " draws the same kill delays again");
    std::mt19937 random(seed);
    // Delays go up to a quarter past the mean: with a whole run of 8000 microseconds they range
    // from 0 to 10000. Some kills therefore come before the program has done anything and some
    // after it has ended.
    std::uniform_int_distribution<long> delay(0, whole_run.count() * 5 / 4);
    // Fewer under the sanitizers, whose runs are many times slower.
    constexpr int runs = testing_support::sanitized_build ? 100 : 300;
    std::string current = "/p/start";
    int killed = 0, saved = 0, leftover_seen = 0;
    for (int i = 0; i < runs; ++i) {
        std::string next = "/p/" + std::to_string(i);
        pid_t pid = set_desktop(next);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        // The child has not been waited for yet, so its process ID cannot have been given to
        // another process, even if it has already ended. Waiting before the kill would lose that
        // guarantee.
        kill(pid, SIGKILL);
        int status = wait_for(pid);
        // Runs that ended by themselves before the signal are not counted.
        killed += WIFSIGNALED(status) ? 1 : 0;

        auto list = testing_support::read_file(sandbox.list_path());
        ASSERT_TRUE(list) << "no list after run " << i;
        // The contents decide, not the wait status: a run killed between its rename and its exit
        // has already saved the new list.
        if (*list == list_with(next)) {
            // The list a later round may fall back to is now this one.
            current = next;
            ++saved;
        } else {
            ASSERT_EQ(*list, list_with(current)) << "after run " << i;
        }
        // A killed run may leave its temporary file, which the next run removes first.
        std::vector<std::string> left = leftovers(sandbox);
        // There can be no more than one: a run killed before its cleanup leaves the older file,
        // and one killed after it has at most its own.
        ASSERT_LE(left.size(), 1U) << "after run " << i;
        for (const std::string& name : left)
            ASSERT_TRUE(is_temporary_name(name)) << name;
        leftover_seen += left.empty() ? 0 : 1;
    }
    // The counts go into the test report as properties, where they show how the kills were spread.
    RecordProperty("killed", killed);
    RecordProperty("saved", saved);
    RecordProperty("leftovers", leftover_seen);
    // If no run had been killed, the loop would have passed without testing any interruption.
    EXPECT_GT(killed, 0);

    // An undisturbed run must still succeed after all the kills, so a lock file left behind does
    // not block it, and it must clear away the last temporary file.
    ASSERT_EQ(wait_for(set_desktop("/p/end")), 0);
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()), list_with("/p/end"));
    EXPECT_EQ(leftovers(sandbox), std::vector<std::string>{});
}

TEST(CrashSafety, NextRunRemovesWhatAKilledRunLeftAndNothingElse) {
    sandbox_home sandbox;
    sandbox.write_list("XDG_MUSIC_DIR=\"/srv/music\"\n");
    testing_support::write_file(sandbox.config(".homeplaces.dirs.tmp-Ab12Cz"), header + "XDG_MU",
                                0600);
    const std::vector<std::string> kept = {
        ".homeplaces.dirs.tmp-Ab12C",  ".homeplaces.dirs.tmp-Ab12Cz9",
        ".homeplaces.dirs.tmp-Ab_2Cz", ".homeplaces.dirs.tmp-DirDir",
        ".homeplaces.dirs.tmp-LinkLk", ".xhomeplaces.dirs.tmp-Ab12Cz",
        "homeplaces.dirs.bak",         "homeplaces.dirsAb12Cz",
    };
    for (const std::string& name : kept) {
        if (name.ends_with("DirDir"))
            testing_support::make_directories(sandbox.config(name));
        else if (name.ends_with("LinkLk"))
            ASSERT_EQ(0, symlink("homeplaces.dirs.bak", sandbox.config(name).c_str()));
        else
            testing_support::write_file(sandbox.config(name), "the user's\n");
    }
    auto result = sandbox.run({"--set", "DESKTOP", "/d"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(leftovers(sandbox), kept);

    // A preview takes no lock and so cannot know whether a temporary beside its target is
    // another preview's, being written: it leaves everything there as it was.
    std::string target = sandbox.dir / "out/homeplaces.dirs";
    testing_support::write_file(sandbox.dir / "out/.homeplaces.dirs.tmp-Ab12Cz", "partial");
    testing_support::write_file(target + "Ab12Cz", "the user's");
    result = sandbox.run({"--dummy-output", target, "--set", "DESKTOP", "/d"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(directory_entries(sandbox.dir / "out"),
              (std::vector<std::string>{".homeplaces.dirs.tmp-Ab12Cz", "homeplaces.dirs",
                                        "homeplaces.dirsAb12Cz"}));
}

// One line of the trace: `arguments` is the raw text between the parentheses, quotes included, and
// `result` the number after the equals sign, such as a file descriptor or -1.
struct traced_call {
    std::string name;
    std::string arguments;
    long result;
};

// The system calls that strace wrote to `path`, in order.
std::vector<traced_call> read_trace(const std::string& path) {
    // The process ID that `-f` puts in front is optional. For `123 rename("a", "b") = 0` the
    // groups are `rename`, the text `"a", "b"` and 0. Lines without a numeric result, such as
    // signal or exit notes, do not match and are skipped.
    static const std::regex call(R"(^(?:\d+ +)?(\w+)\((.*)\) += (-?\d+))");
    std::vector<traced_call> calls;
    // A missing trace file gives an empty list of calls, which then fails the search for the
    // rename.
    std::string text = testing_support::read_file(path).value_or("");
    for (std::size_t start = 0; start < text.size();) {
        // With no newline left, find returns npos and the minimum turns that into the end of the
        // text, so an unterminated last line is read too.
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::smatch match;
        std::string line = text.substr(start, end - start);
        if (std::regex_search(line, match, call))
            calls.push_back({match[1], match[2], std::stol(match[3])});
        start = end + 1;
    }
    return calls;
}

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

TEST(CrashSafety, NewListAndItsNameReachTheDiskBeforeTheRunEnds) {
    // The new file is written out before the rename, its directory after it, so that a
    // power cut can bring back neither an empty list nor the old one.
    sandbox_home sandbox;
    const std::string dotfiles = sandbox.home + "/dotfiles";
    testing_support::write_file(dotfiles + "/homeplaces.dirs", header);
    testing_support::make_directories(sandbox.config(""));
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked list" : "plain list");
        std::string end = linked ? dotfiles + "/homeplaces.dirs" : sandbox.list_path();
        std::remove(sandbox.list_path().c_str());
        if (linked) {
            ASSERT_EQ(0, symlink(end.c_str(), sandbox.list_path().c_str()));
        }
        std::string trace = sandbox.dir / "trace";
        testing_support::run_request request;
        request.program = "/usr/bin/strace";
        // -y names the file behind every descriptor, so that calls relative to a directory
        // descriptor show which directory that is.
        request.arguments = {"-f",
                             "-qq",
                             "-y",
                             "-o",
                             trace,
                             "-e",
                             "trace=openat,fsync,rename,renameat,renameat2,close",
                             sandbox.program,
                             "--set",
                             "DESKTOP",
                             "/d"};
        request.environment = sandbox.environment();
        for (std::string& variable : request.environment) {
            // LeakSanitizer cannot work under ptrace.
            if (variable.starts_with("ASAN_OPTIONS="))
                variable += ":detect_leaks=0";
        }
        auto result = testing_support::run(request);
        if (result.exit_status != 0 && result.err.find("ptrace") != std::string::npos)
            GTEST_SKIP() << "strace cannot trace here: " << result.err;
        ASSERT_EQ(result.exit_status, 0) << result.err;

        std::vector<traced_call> calls = read_trace(trace);
        const std::string directory = end.substr(0, end.rfind('/'));
        const std::string in_directory = "<" + directory + ">, ";
        const auto on = [](const traced_call& c, long descriptor) {
            return c.arguments.starts_with(std::to_string(descriptor) + "<");
        };
        auto rename = std::find_if(calls.begin(), calls.end(), [&](const traced_call& c) {
            return c.name.starts_with("rename") && c.result == 0 &&
                   c.arguments.find(in_directory + in_quotes("homeplaces.dirs")) !=
                       std::string::npos;
        });
        ASSERT_NE(rename, calls.end()) << "no rename onto " << end;
        auto created = std::find_if(calls.begin(), rename, [&](const traced_call& c) {
            return c.name == "openat" && c.result >= 0 &&
                   c.arguments.find("O_CREAT") != std::string::npos &&
                   c.arguments.find(in_directory + "\".homeplaces.dirs.tmp-") != std::string::npos;
        });
        ASSERT_NE(created, rename) << "no temporary file beside " << end;
        EXPECT_NE(std::find_if(created, rename,
                               [&](const traced_call& c) {
                                   return c.name == "fsync" && on(c, created->result) &&
                                          c.result == 0;
                               }),
                  rename)
            << "the new list is not written out before the rename";
        auto opened = std::find_if(rename, calls.end(), [&](const traced_call& c) {
            return c.name == "openat" && c.result >= 0 &&
                   c.arguments.find(in_directory + in_quotes(".")) != std::string::npos &&
                   c.arguments.find("O_DIRECTORY") != std::string::npos;
        });
        ASSERT_NE(opened, calls.end()) << "the directory is not opened after the rename";
        EXPECT_NE(std::find_if(opened, calls.end(),
                               [&](const traced_call& c) {
                                   return c.name == "fsync" && on(c, opened->result) &&
                                          c.result == 0;
                               }),
                  calls.end())
            << "the directory is not written out after the rename";
    }
}

// A small tmpfs attached nowhere, reached through its descriptor: no mount namespace but this
// test's own sees it, whatever the propagation of the mounts around (in a chroot, `/` need not
// even be a mount point whose propagation could be made private). It goes with the descriptor.
struct detached_tmpfs {
    int fd;
    ~detached_tmpfs() {
        if (fd >= 0)
            close(fd);
    }
    // The path of its root, for this process and for the runs it starts.
    std::string path() const {
        return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
    }
};

// The descriptor of a new tmpfs with `size` (bytes) or `inodes` set, or -1 with errno set.
int mount_detached_tmpfs(const char* size, const char* inodes) {
    const int context = fsopen("tmpfs", FSOPEN_CLOEXEC);
    if (context < 0)
        return -1;
    const bool configured =
        fsconfig(context, FSCONFIG_SET_STRING, "mode", "0700", 0) == 0 &&
        (size == nullptr || fsconfig(context, FSCONFIG_SET_STRING, "size", size, 0) == 0) &&
        (inodes == nullptr ||
         fsconfig(context, FSCONFIG_SET_STRING, "nr_inodes", inodes, 0) == 0) &&
        fsconfig(context, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) == 0;
    const int mounted = configured ? fsmount(context, FSMOUNT_CLOEXEC, 0) : -1;
    const int error = errno;
    close(context);
    errno = error;
    return mounted;
}

TEST(CrashSafety, FullFileSystemKeepsTheOldListByteForByte) {
    // Without root, a user namespace of the test's own may mount a tmpfs.
    if (!testing_support::running_as_root() && !testing_support::enter_user_namespace())
        GTEST_SKIP() << "needs root or a user namespace to mount a small tmpfs: "
                     << std::strerror(errno);
    struct full_case {
        const char* what;
        const char* size;
        const char* inodes;
    } cases[] = {
        {"no room for the new list's data", "4k", nullptr},
        {"no inode for the temporary file", nullptr, "2"},
    };
    for (const full_case& row : cases) {
        for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
            SCOPED_TRACE(std::string(row.what) + ", " + updater_testing::run_kind(arguments));
            sandbox_home sandbox;
            sandbox.write_defaults("DESKTOP=Desktop\n");
            const detached_tmpfs config{mount_detached_tmpfs(row.size, row.inodes)};
            if (config.fd < 0 && (errno == ENOSYS || errno == EPERM))
                GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
            ASSERT_GE(config.fd, 0) << std::strerror(errno);
            // The configuration directory is a link to it.
            testing_support::make_directories(sandbox.home);
            ASSERT_EQ(0, symlink(config.path().c_str(), (sandbox.home + "/.config").c_str()))
                << std::strerror(errno);
            sandbox.write_list("XDG_MUSIC_DIR=\"/srv/music\"\n");
            const std::string before = *testing_support::read_file(sandbox.list_path());

            auto result = sandbox.run(arguments);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.err, "Can't save homeplaces.dirs\n");
            EXPECT_EQ(testing_support::read_file(sandbox.list_path()), before);
            EXPECT_EQ(leftovers(sandbox), std::vector<std::string>{});
        }
    }
}

}  // namespace
