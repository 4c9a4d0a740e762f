// SPDX-License-Identifier: MIT
#include "support/line_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace updater {

bool read_whole(int descriptor, std::string& text) {
    struct stat status {};
    // One byte more than the file holds, so that its end is seen without growing.
    std::size_t room = fstat(descriptor, &status) == 0 && status.st_size > 0
                           ? static_cast<std::size_t>(status.st_size) + 1
                           : 4096;
    text.clear();
    for (;;) {
        const std::size_t size = text.size();
        text.resize(room);
        const ssize_t got = read(descriptor, text.data() + size, room - size);
        text.resize(size + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got == 0)
            return true;
        if (got < 0 && errno != EINTR)
            return false;
        if (text.size() == room)
            room *= 2;
    }
}

text_line line_at(char* at, char* end, bool may_hold_nul) {
    const auto length = static_cast<std::size_t>(end - at);
    char* newline = static_cast<char*>(std::memchr(at, '\n', length));
    char* line_end = newline != nullptr ? newline : end;
    std::string_view line(at, static_cast<std::size_t>(line_end - at));
    if (may_hold_nul)
        line = line.substr(0, line.find('\0'));
    return {at, line, newline != nullptr ? line_end + 1 : end, newline != nullptr};
}

namespace {

// Reads on after what the buffer holds, moved to its front; false on a read error.
bool fill(line_stream& stream) {
    char* buffer = stream.buffer.get();
    stream.end -= stream.begin;
    std::memmove(buffer, buffer + stream.begin, stream.end);
    stream.begin = 0;
    for (;;) {
        const ssize_t got = read(stream.descriptor, buffer + stream.end, stream.size - stream.end);
        if (got >= 0) {
            stream.end += static_cast<std::size_t>(got);
            stream.at_end = got == 0;
            return true;
        }
        if (errno != EINTR)
            return false;
    }
}

}  // namespace

bool read_line_piece(line_stream& stream, std::string_view& piece, bool& whole, bool& failed) {
    failed = false;
    for (;;) {
        const std::string_view held(stream.buffer.get() + stream.begin, stream.end - stream.begin);
        const std::size_t newline = held.find('\n');
        const bool full = held.size() == stream.size;
        if (newline != std::string_view::npos || full || stream.at_end) {
            whole = newline != std::string_view::npos || !full;
            piece = held.substr(0, newline);
            stream.begin += newline != std::string_view::npos ? newline + 1 : held.size();
            // A last line that filled the buffer to the end of the file closes with an empty piece.
            const bool has_piece =
                newline != std::string_view::npos || !held.empty() || stream.within_line;
            stream.within_line = !whole;
            return has_piece;
        }
        if (!fill(stream)) {
            failed = true;
            return false;
        }
    }
}

}  // namespace updater
