// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/child_setup.h"
#include "common/sandbox.h"
#include "driver_run.h"
#include "support/closing_standard_output.h"
#include "support/closing_standard_output_internal.h"

namespace {

using support_tests::run_driver;

using testing_support::redirect_to_dev_full;

// Opening /dev/full succeeds and every write to it fails with ENOSPC, which stands for a disk
// without space.
void standard_output_to_dev_full() {
    redirect_to_dev_full(1);
}

void standard_output_to_pipe_without_reader() {
    int ends[2];
    // A failed setup leaves through _exit, which runs no exit handlers and flushes no stdio
    // buffers; status 125 matches no status expected in these tests.
    if (pipe(ends) != 0)
        _exit(125);
    // With the only reading end closed, a write to the pipe raises SIGPIPE, or fails with EPIPE if
    // that signal is ignored.
    close(ends[0]);
    dup2(ends[1], 1);
    close(ends[1]);
}

// An ignored signal stays ignored across exec, so the setting made in the child also holds for the
// driver.
void standard_output_to_abandoned_pipe() {
    standard_output_to_pipe_without_reader();
    // Ignored so that the write fails with EPIPE instead of killing the process.
    testing_support::ignore_broken_pipes();
}

// An empty in_child leaves the child's descriptors alone. In the write cases an optional third
// argument is the status the driver would exit with if its output arrived.
struct exit_case {
    const char* what;
    std::vector<std::string> arguments;
    std::function<void()> in_child;
    int status;
    std::string out;
    std::string err;
};

TEST(FinishStandardOutput, TurnsLostOutputIntoWriteErrorAndStatusTwo) {
    // The texts for error numbers are taken from strerror, so the expectations follow the wording
    // of the system's C library.
    const std::string no_space = std::strerror(ENOSPC);
    // The reason after "write error" appears only when an error number is known at closing time.
    // When standard error itself is lost there is nowhere to print a message, so exit status 2 is
    // the only sign. A closed standard output with nothing written is no failure.
    const exit_case cases[] = {
        {"healthy output keeps the status", {"write", "hello\n", "3"}, {}, 3, "hello\n", ""},
        {"closed before start, nothing written", {"write", ""}, [] { close(1); }, 0, "", ""},
        {"closed before start, output pending",
         {"write", "lost"},
         [] { close(1); },
         2,
         "",
         std::string("drv: write error: ") + std::strerror(EBADF) + "\n"},
        {"output pending on a full device",
         {"write", "lost", "0"},
         standard_output_to_dev_full,
         2,
         "",
         "drv: write error: " + no_space + "\n"},
        {"a pipe whose reader has gone",
         {"write", "lost", "1"},
         standard_output_to_abandoned_pipe,
         2,
         "",
         std::string("drv: write error: ") + std::strerror(EPIPE) + "\n"},
        // The failed write set the error indicator; the close itself has nothing left to fail.
        {"error indicator from an earlier write",
         {"unbuffered-write", "lost"},
         standard_output_to_dev_full,
         2,
         "",
         "drv: write error\n"},
        {"standard error that cannot be closed",
         {"error-write", "lost"},
         [] { redirect_to_dev_full(2); },
         2,
         "",
         ""},
    };
    for (const exit_case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = run_driver(c.arguments, c.in_child);
        EXPECT_FALSE(result.signalled);
        EXPECT_EQ(c.status, result.exit_status);
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.err, result.err);
    }
}

// The same pipe with the signal left at its default: the write kills the driver before it can
// report anything, which is why its standard error is empty.
TEST(FinishStandardOutput, PipeWithoutReaderEndsTheProcessWhereSigpipeIsNotIgnored) {
    const auto result = run_driver({"write", "lost", "1"}, standard_output_to_pipe_without_reader);
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(SIGPIPE, result.signal);
    EXPECT_EQ("", result.err);
}

// A stream on a descriptor of its own (a duplicate), so that closing it leaves `descriptor`.
std::FILE* stream_on_duplicate(int descriptor, const char* mode) {
    // A duplicate shares the file offset with the original, so the caller can ask the original
    // where closing the stream left the position.
    return fdopen(dup(descriptor), mode);
}

TEST(FlushAndCloseStream, ReadingStreamOnAFileGivesUpPushedBackInputAtItsLogicalPosition) {
    testing_support::temp_dir home;
    testing_support::write_file(home / "input", "abcdef");
    const int descriptor = open((home / "input").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    std::FILE* stream = stream_on_duplicate(descriptor, "r");
    ASSERT_NE(nullptr, stream);
    // Two reads bring the logical position to 2, and the byte pushed back takes it to 1, the
    // offset expected after closing.
    EXPECT_EQ('a', std::getc(stream));
    EXPECT_EQ('b', std::getc(stream));
    // A different byte than the one read, so that it cannot simply go back into the buffer.
    std::ungetc('x', stream);
    EXPECT_EQ(0, evaluator::flush_and_close_stream(stream));
    // The buffered read took the whole file; the shared descriptor ends where the reader is.
    EXPECT_EQ(1, lseek(descriptor, 0, SEEK_CUR));
    close(descriptor);
}

// A pipe has no position to go back to, so the repositioning done for a file must be left out
// here; an attempt would fail and turn a good close into an error.
TEST(FlushAndCloseStream, ReadingStreamOnAPipeIsClosedWithoutAFlush) {
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    ASSERT_EQ(3, write(ends[1], "abc", 3));
    std::FILE* stream = fdopen(ends[0], "r");
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ('a', std::getc(stream));
    std::ungetc('a', stream);
    errno = 0;
    EXPECT_EQ(0, evaluator::flush_and_close_stream(stream));
    // F_GETFD fails on a descriptor that is not open, which proves that the stream was closed
    // although it was not flushed.
    EXPECT_EQ(-1, fcntl(ends[0], F_GETFD));
    close(ends[1]);
}

TEST(FlushAndCloseStream, TheFlushErrorNumberWins) {
    std::FILE* stream = std::fopen("/dev/full", "w");
    ASSERT_NE(nullptr, stream);
    // The text fits the stream's buffer, so this call succeeds and the write fails only in the
    // flush at closing.
    std::fputs("pending", stream);
    errno = 0;
    // A close that follows the failed flush must not hide it: the result stays EOF, and errno
    // still names the flush's reason.
    EXPECT_EQ(EOF, evaluator::flush_and_close_stream(stream));
    EXPECT_EQ(ENOSPC, errno);
}

TEST(CloseOutputStream, OnlyLostOutputCountsAsFailure) {
    // A descriptor closed under the stream: EBADF is harmless only when nothing was pending.
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    std::FILE* idle = fdopen(ends[1], "w");
    ASSERT_NE(nullptr, idle);
    // The stream still holds this descriptor number, so closing the stream later fails with EBADF.
    close(ends[1]);
    EXPECT_EQ(0, evaluator::close_output_stream(idle));

    ASSERT_EQ(0, pipe(ends));
    close(ends[0]);
    std::FILE* pending = fdopen(ends[1], "w");
    ASSERT_NE(nullptr, pending);
    std::fputs("pending", pending);
    // The buffered text can no longer be written, so the same EBADF now means lost output. Nothing
    // may open a descriptor before the stream is closed, as it could be given this number.
    close(ends[1]);
    errno = 0;
    EXPECT_EQ(EOF, evaluator::close_output_stream(pending));
    EXPECT_EQ(EBADF, errno);

    std::FILE* flagged = std::fopen("/dev/full", "w");
    ASSERT_NE(nullptr, flagged);
    // Without a buffer the next write fails at once and sets the error indicator, leaving nothing
    // for the close to write. setvbuf has to come before any output on the stream.
    std::setvbuf(flagged, nullptr, _IONBF, 0);
    std::fputs("x", flagged);
    ASSERT_NE(0, std::ferror(flagged));
    // A stale value is planted to show that it gets cleared: the earlier failure's reason is no
    // longer known, and errno 0 says so. It corresponds to the message "drv: write error" without
    // a reason.
    errno = ENOSPC;
    EXPECT_EQ(EOF, evaluator::close_output_stream(flagged));
    EXPECT_EQ(0, errno);
}

}  // namespace
