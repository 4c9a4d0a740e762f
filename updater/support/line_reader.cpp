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

bool read_line_piece(std::FILE* stream, std::size_t most, std::string& line, bool& whole) {
    line.clear();
    whole = false;
    while (line.size() < most) {
        const int c = std::getc(stream);
        if (c == EOF) {
            whole = true;
            return !line.empty() && std::ferror(stream) == 0;
        }
        if (c == '\n') {
            whole = true;
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    return true;
}

}  // namespace updater
