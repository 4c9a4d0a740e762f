// SPDX-License-Identifier: MIT
// File, descriptor and ownership tests on a real tree of files in a temporary directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/privileges.h"
#include "common/sandbox.h"
#include "program_runs.h"

namespace {

using expressions_testing::expect_outcome;
using testing_support::become_unprivileged_user;
using testing_support::unprivileged_id;
using testing_support::write_file;

// Checks the file, ownership, time and terminal operators against real objects. One fixture builds
// a fresh tree for each test, and its cases name entries by short names that are turned into full
// paths before a child evaluates them. Tests that need another identity or an extra descriptor
// pass a function that runs in the child, leaving the test process as it was. The second fixture
// holds a pseudo-terminal open while its children test descriptor numbers.
struct path_case {
    std::string op;
    std::string name;  // inside the fixture tree, or absolute
    int status;
};

// The order is access time, then modification time, each as seconds and nanoseconds. With flags 0
// a symlink is followed, so its target is changed.
void set_times(const std::string& path, timespec access, timespec modification) {
    const timespec times[2] = {access, modification};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Binding creates the socket's entry in the file system, and that entry stays after the descriptor
// is closed.
void make_socket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array and the terminating null must fit too, so a very long TMPDIR
    // fails here.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);
}

class FileTests : public ::testing::Test {
protected:
    // Runs before each test. The root directory comes from mkdtemp with mode 0700, which would
    // hide the whole tree from the ordinary user if it were not opened up first.
    void SetUp() override {
        // Searchable by the ordinary user that some cases run as.
        ASSERT_EQ(chmod(root.path.c_str(), 0755), 0);
        write_file(at("file"), "data\n");
        write_file(at("empty"), "");
        write_file(at("script"), "#!/bin/sh\n", 0755);
        write_file(at("read-only"), "x", 0444);
        write_file(at("private"), "x", 0600);
        write_file(at("setuid"), "x", 04755);
        write_file(at("setgid"), "x", 02755);
        testing_support::make_directories(at("dir/sub"));
        testing_support::make_directories(at("sticky"), 01777);
        testing_support::make_directories(at("locked/sub"));
        write_file(at("locked/inner"), "x", 0644);
        // Only the directory is closed to others; "locked/inner" itself is 0644, so a refusal
        // there comes from the missing search permission above it.
        ASSERT_EQ(chmod(at("locked").c_str(), 0700), 0);
        // The targets are absolute paths, since a relative one would be resolved from the
        // directory that holds the link.
        ASSERT_EQ(symlink(at("file").c_str(), at("link-to-file").c_str()), 0);
        ASSERT_EQ(symlink(at("dir").c_str(), at("link-to-dir").c_str()), 0);
        ASSERT_EQ(symlink(at("missing").c_str(), at("dangling").c_str()), 0);
        // Both names now lead to the same inode, which is what -ef has to recognise.
        ASSERT_EQ(link(at("file").c_str(), at("hard-link").c_str()), 0);
        ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
        make_socket(at("socket"));
    }

    // Absolute names pass through unchanged, so a table can mix "file" with "/dev/null".
    std::string at(const std::string& name) const {
        return name.starts_with('/') ? name : root / name;
    }

    // Each case is a run of its own with two operands, the operator and the full path, and expects
    // no message even when the status is 1. in_child is applied to every run.
    void expect_paths(const std::vector<path_case>& cases,
                      const std::function<void()>& in_child = {}) {
        for (const path_case& each : cases)
            expect_outcome({{each.op, at(each.name)}, each.status, ""}, in_child);
    }

    testing_support::temp_dir root;
};

// Operators that follow links find nothing behind "dangling", so -e gives 1, while -h and -L look
// at the link itself and give 0. "file/below" fails because a regular file cannot have entries.
TEST_F(FileTests, FileTypes) {
    expect_paths({
        {"-e", "file", 0},         {"-e", "dir", 0},          {"-e", "dangling", 1},
        {"-e", "missing", 1},      {"-e", "file/below", 1},   {"-a", "file", 0},
        {"-a", "missing", 1},      {"-f", "file", 0},         {"-f", "empty", 0},
        {"-f", "link-to-file", 0}, {"-f", "dir", 1},          {"-f", "fifo", 1},
        {"-f", "/dev/null", 1},    {"-f", "missing", 1},      {"-d", "dir", 0},
        {"-d", "link-to-dir", 0},  {"-d", "file", 1},         {"-d", "missing", 1},
        {"-h", "link-to-file", 0}, {"-h", "dangling", 0},     {"-L", "dangling", 0},
        {"-L", "link-to-dir", 0},  {"-h", "file", 1},         {"-L", "dir", 1},
        {"-h", "missing", 1},      {"-p", "fifo", 0},         {"-p", "file", 1},
        {"-S", "socket", 0},       {"-S", "file", 1},         {"-S", "fifo", 1},
        {"-c", "/dev/null", 0},    {"-c", "file", 1},         {"-b", "/dev/null", 1},
        {"-b", "dir", 1},          {"-s", "file", 0},         {"-s", "empty", 1},
        {"-s", "missing", 1},      {"-s", "link-to-file", 0},
    });
}

TEST_F(FileTests, BlockSpecialFile) {
    // Making a device node needs a privilege that ordinary users and many containers lack, so
    // refusal skips the test. The node is only examined, so no such device has to exist.
    if (mknod(at("block").c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0)
        GTEST_SKIP() << "cannot make a block special file here";
    expect_paths({{"-b", "block", 0}, {"-c", "block", 1}, {"-f", "block", 1}});
}

// The files are 04755 and 02755, so each has just one of the two bits and a mix-up of -u and -g
// shows.
TEST_F(FileTests, ModeBits) {
    expect_paths({
        {"-u", "setuid", 0},
        {"-u", "setgid", 1},
        {"-u", "file", 1},
        {"-g", "setgid", 0},
        {"-g", "setuid", 1},
        {"-g", "file", 1},
        {"-k", "sticky", 0},
        {"-k", "dir", 1},
        {"-k", "missing", 1},
        {"-u", "missing", 1},
    });
}

// These answers hold for the owner and for root alike. Even root needs at least one execute bit on
// a regular file, so -x is asked of the 0755 script.
TEST_F(FileTests, AccessAsTheCurrentUser) {
    expect_paths({
        {"-r", "file", 0},
        {"-w", "file", 0},
        {"-x", "script", 0},
        {"-x", "dir", 0},
        {"-r", "missing", 1},
        {"-w", "missing", 1},
        {"-x", "missing", 1},
    });
}

TEST_F(FileTests, AccessAsAnOrdinaryUser) {
    SKIP_UNLESS_ROOT("to switch to an ordinary user");
    // The group is set as well as the owner, because a set-group-ID parent directory can hand its
    // own group to new files.
    ASSERT_EQ(chown(at("private").c_str(), 0, 0), 0);
    write_file(at("owned"), "x", 0600);
    // With mode 0600 and the ordinary user as owner, reading and writing are allowed and executing
    // is not, the opposite of "private" for the first two.
    ASSERT_EQ(chown(at("owned").c_str(), unprivileged_id, unprivileged_id), 0);
    // As root the permission bits would not stop any of the refusals below.
    expect_paths(
        {
            {"-r", "file", 0},
            {"-w", "file", 1},
            {"-x", "file", 1},
            {"-r", "private", 1},
            {"-w", "private", 1},
            {"-w", "read-only", 1},
            {"-x", "script", 0},
            {"-r", "owned", 0},
            {"-w", "owned", 0},
            {"-x", "owned", 1},
            {"-x", "locked", 1},
            {"-e", "locked/inner", 1},
            {"-r", "locked/inner", 1},
            {"-w", "locked/inner", 1},
            {"-x", "locked/sub", 1},
            {"-d", "locked/sub", 1},
            {"-d", "dir/sub", 0},
        },
        become_unprivileged_user);
}

TEST_F(FileTests, Ownership) {
    SKIP_UNLESS_ROOT("to give a file away");
    write_file(at("owned"), "x");
    ASSERT_EQ(chown(at("owned").c_str(), unprivileged_id, unprivileged_id), 0);
    ASSERT_EQ(chown(at("file").c_str(), 0, 0), 0);
    // A missing file has no owner, so -O and -G are false for it, without an error.
    expect_paths({{"-O", "file", 0},
                  {"-G", "file", 0},
                  {"-O", "owned", 1},
                  {"-G", "owned", 1},
                  {"-O", "missing", 1},
                  {"-G", "missing", 1}});
    // The same files seen by the other identity: every answer for "owned" and "file" is reversed.
    expect_paths({{"-O", "owned", 0}, {"-G", "owned", 0}, {"-O", "file", 1}, {"-G", "file", 1}},
                 become_unprivileged_user);
}

// All access times are equal, so a comparison that used them by mistake would find no difference.
TEST_F(FileTests, ModificationTimesToTheNanosecond) {
    write_file(at("old"), "");
    write_file(at("new"), "");
    write_file(at("same-as-old"), "");
    write_file(at("next-second"), "");
    set_times(at("old"), {5000, 0}, {1000, 100});
    // Same second as "old" but 200 against 100 nanoseconds, so comparing whole seconds would call
    // the two equal.
    set_times(at("new"), {5000, 0}, {1000, 200});
    set_times(at("same-as-old"), {5000, 0}, {1000, 100});
    // A later second with fewer nanoseconds, 1001.0 against 1000 and 200, catches a comparison of
    // the nanoseconds alone.
    set_times(at("next-second"), {5000, 0}, {1001, 0});
    ASSERT_EQ(symlink(at("new").c_str(), at("link-to-new").c_str()), 0);
    // A file that exists counts as newer than one that does not, whichever side the missing one is
    // on.
    const std::vector<std::vector<std::string>> true_comparisons = {
        {"new", "-nt", "old"},         {"old", "-ot", "new"},         {"next-second", "-nt", "new"},
        {"new", "-ot", "next-second"}, {"link-to-new", "-nt", "old"}, {"old", "-nt", "missing"},
        {"missing", "-ot", "old"},
    };
    // Equal times are neither newer nor older, and neither are two missing files.
    const std::vector<std::vector<std::string>> false_comparisons = {
        {"old", "-nt", "new"},         {"new", "-ot", "old"},         {"old", "-nt", "same-as-old"},
        {"old", "-ot", "same-as-old"}, {"missing", "-nt", "old"},     {"old", "-ot", "missing"},
        {"missing", "-nt", "missing"}, {"missing", "-ot", "missing"},
    };
    for (const auto& words : true_comparisons)
        expect_outcome({{at(words[0]), words[1], at(words[2])}, 0, ""});
    for (const auto& words : false_comparisons)
        expect_outcome({{at(words[0]), words[1], at(words[2])}, 1, ""});
}

TEST_F(FileTests, SameFile) {
    // The third word of each row is the expected status. Two identical names are not enough:
    // "missing" and "dangling" lead to no file, so they are not even the same as themselves.
    const std::vector<std::vector<std::string>> cases = {
        {"file", "hard-link", "0"}, {"file", "link-to-file", "0"}, {"file", "file", "0"},
        {"file", "empty", "1"},     {"missing", "missing", "1"},   {"dangling", "dangling", "1"},
        {"file", "missing", "1"},   {"missing", "file", "1"},
    };
    for (const auto& each : cases)
        expect_outcome({{at(each[0]), "-ef", at(each[1])}, std::atoi(each[2].c_str()), ""});
}

// The test is true when the modification time is strictly later than the access time. The times
// are set after the files are written, since writing would replace them.
TEST_F(FileTests, ModifiedSinceLastRead) {
    write_file(at("modified"), "");
    write_file(at("read"), "");
    write_file(at("untouched"), "");
    write_file(at("modified-by-nanoseconds"), "");
    set_times(at("modified"), {1000, 0}, {2000, 0});
    set_times(at("read"), {2000, 0}, {1000, 0});
    // Equal to the nanosecond, so not modified since; one nanosecond more in the next file makes
    // it true.
    set_times(at("untouched"), {1000, 5}, {1000, 5});
    set_times(at("modified-by-nanoseconds"), {1000, 5}, {1000, 6});
    expect_paths({{"-N", "modified", 0},
                  {"-N", "read", 1},
                  {"-N", "untouched", 1},
                  {"-N", "modified-by-nanoseconds", 0},
                  {"-N", "missing", 1}});
    // It consumes its operand like every other file test.
    expect_outcome({{"-N", at("modified"), "-a", "-N", at("read")}, 1, ""});
    expect_outcome({{"!", "-N", at("read")}, 0, ""});
    // A single word is tested as a string, and "-N" is not empty.
    expect_outcome({{"-N"}, 0, ""});
    // After -a the word is taken as an operator again, and it has no operand left.
    expect_outcome({{"x", "-a", "-N"}, 2, "missing argument after '-N'"});
}

// An empty word names no file, and a name past the system's limit cannot be examined: false.
TEST_F(FileTests, EmptyAndOverlongNames) {
    // 5000 characters exceed the limits of Linux for one name, 255, and for a whole path, 4096.
    const std::string overlong = at(std::string(5000, 'n'));
    for (const std::string op : {"-e", "-f", "-d", "-s", "-h", "-r", "-w", "-x", "-O", "-N"}) {
        expect_outcome({{op, ""}, 1, ""});
        expect_outcome({{op, overlong}, 1, ""});
    }
    // The two words are equal as text, but -ef compares files and there is none.
    expect_outcome({{"", "-ef", ""}, 1, ""});
    expect_outcome({{"", "-nt", ""}, 1, ""});
    // A name that cannot be examined counts as a missing file, so the existing one is newer.
    expect_outcome({{at("file"), "-nt", overlong}, 0, ""});
    expect_outcome({{overlong, "-ot", at("file")}, 0, ""});
}

TEST_F(FileTests, FileTestsInsideExpressions) {
    expect_outcome({{"-f", at("file"), "-a", "-d", at("dir")}, 0, ""});
    expect_outcome({{"-f", at("dir"), "-o", "-d", at("file")}, 1, ""});
    expect_outcome({{"(", "-e", at("missing"), ")", "-o", "-h", at("dangling")}, 0, ""});
    // The link's target is missing, so -e is false and its negation true, while -L sees the link
    // itself.
    expect_outcome({{"!", "-e", at("dangling"), "-a", "-L", at("dangling")}, 0, ""});
}

// Provides a pseudo-terminal for children to open. The test process keeps the master side for the
// whole test and passes on only the path of the slave side.
class TerminalTests : public ::testing::Test {
protected:
    void SetUp() override {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        // The slave side cannot be opened until it has been unlocked.
        ASSERT_EQ(unlockpt(master), 0);
        slave = ptsname(master);
    }
    // This runs even when SetUp stopped early; closing -1 then merely fails.
    void TearDown() override { close(master); }

    // The terminal on descriptor 5 of the child; its standard streams stay pipes.
    std::function<void()> terminal_on_five() const {
        // The path is captured by value, so the function does not depend on the fixture object.
        return [path = slave] {
            const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
            // Status 125 is none of the expected 0, 1 or 2, so a failed set-up cannot pass for an
            // answer.
            if (fd < 0 || dup2(fd, 5) < 0)
                _exit(125);
        };
    }

    int master = -1;
    std::string slave;
};

TEST_F(TerminalTests, DescriptorNumbers) {
    // Blanks around the number, a plus sign and leading zeros all still mean 5. A number too large
    // for any descriptor is false, whereas a word that is no number is an error with status 2.
    // "-0" names standard input, which is a pipe here.
    const std::vector<expressions_testing::outcome_case> cases = {
        {{"-t", "5"}, 0, ""},
        {{"-t", " 5 "}, 0, ""},
        {{"-t", "+5"}, 0, ""},
        {{"-t", "0005"}, 0, ""},
        {{"-t", "1"}, 1, ""},  // a pipe
        {{"-t", "0"}, 1, ""},
        {{"-t", "99"}, 1, ""},
        {{"-t", "-1"}, 1, ""},
        {{"-t", "-0"}, 1, ""},
        {{"-t", std::string(30, '9')}, 1, ""},
        // 2^32 + 5 must not be narrowed to descriptor 5.
        {{"-t", "4294967301"}, 1, ""},
        {{"-t", "abc"}, 2, "invalid integer 'abc'"},
        {{"-t", ""}, 2, "invalid integer ''"},
        {{"-t", "5", "-a", "-t", "1"}, 1, ""},
        {{"-t"}, 0, ""},
        {{"x", "-a", "-t"}, 2, "missing argument after '-t'"},
    };
    for (const auto& each : cases)
        expect_outcome(each, terminal_on_five());
}

}  // namespace
