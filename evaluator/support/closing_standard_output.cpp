// SPDX-License-Identifier: MIT
#include "support/closing_standard_output.h"

#include <error.h>
#include <libintl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>

#include "support/allocation.h"
#include "support/closing_standard_output_internal.h"

namespace evaluator {

int flush_and_close_stream(std::FILE* stream) {
    const int descriptor = fileno(stream);
    if (descriptor < 0)
        return std::fclose(stream);
    const bool reading = __freading(stream) != 0;
    // Unread input on a pipe cannot be given back; flushing it would only fail.
    if (reading && lseek64(descriptor, 0, SEEK_CUR) == -1)
        return std::fclose(stream);
    // Seeking to where we are drops pushed-back input and puts the descriptor at the
    // stream's logical position, so that whoever shares it reads on from there.
    if (reading)
        fseeko64(stream, 0, SEEK_CUR);
    // With nothing buffered a flush has nothing to do; skipping it saves binding it at exit.
    if ((!reading && __fpending(stream) == 0) || std::fflush(stream) == 0)
        return std::fclose(stream);
    const int flush_errno = errno;
    const int closed = std::fclose(stream);
    if (flush_errno != 0) {
        errno = flush_errno;
        return EOF;
    }
    return closed;
}

int close_output_stream(std::FILE* stream) {
    const bool some_pending = __fpending(stream) != 0;
    // Single-threaded: the unlocked form is an inline read of the flag.
    const bool earlier_error = ferror_unlocked(stream) != 0;
    const bool close_failed = flush_and_close_stream(stream) != 0;
    if (earlier_error) {
        // The earlier failure's error number is long gone; report none rather than a wrong one.
        if (!close_failed)
            errno = 0;
        return EOF;
    }
    // A descriptor closed before start with nothing written to it lost nothing.
    if (close_failed && (some_pending || errno != EBADF))
        return EOF;
    return 0;
}

void finish_standard_output() {
    if (close_output_stream(stdout) != 0) {
        error(0, errno, "%s", dcgettext(nullptr, "write error", LC_MESSAGES));
        _exit(exit_failure_status);
    }
    if (close_output_stream(stderr) != 0)
        _exit(exit_failure_status);
}

}  // namespace evaluator
