// SPDX-License-Identifier: MIT
#include "support/line_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace updater {

namespace {

constexpr std::size_t block_size = 65536;

// Grows the text's room to at least `room`, keeping what it holds; new throws, which with
// exceptions off ends the run as every refused allocation does.
void grow_to(read_text& text, std::size_t room) {
    room = std::max(room, text.room + text.room / 2);
    auto grown = std::make_unique_for_overwrite<char[]>(room + 1);
    if (text.size > 0)
        std::memcpy(grown.get(), text.data.get(), text.size);
    text.data = std::move(grown);
    text.room = room;
}

// One read into the free room; the bytes read, 0 at the end, -1 on an error.
ssize_t read_into(int descriptor, read_text& text) {
    for (;;) {
        ssize_t got = read(descriptor, text.data.get() + text.size, text.room - text.size);
        if (got >= 0 || errno != EINTR) {
            if (got > 0)
                text.size += static_cast<std::size_t>(got);
            return got;
        }
    }
}

}  // namespace

bool read_whole(int descriptor, read_text& text) {
    struct stat status {};
    std::size_t expected = fstat(descriptor, &status) == 0 && status.st_size > 0
                               ? static_cast<std::size_t>(status.st_size)
                               : block_size;
    text = {};
    // One byte more than the file holds, so that its end is seen without growing.
    grow_to(text, expected + 1);
    for (;;) {
        if (text.size == text.room)
            grow_to(text, 2 * text.room);
        ssize_t got = read_into(descriptor, text);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
    }
}

read_text copy_of_text(std::string_view text) {
    read_text copy;
    grow_to(copy, text.size());
    if (!text.empty())
        std::memcpy(copy.data.get(), text.data(), text.size());
    copy.size = text.size();
    return copy;
}

bool read_more(block_reader& reader, std::size_t consumed) {
    read_text& text = reader.text;
    if (consumed > 0) {
        std::memmove(text.data.get(), text.data.get() + consumed, text.size - consumed);
        text.size -= consumed;
    }
    if (text.room == 0 || text.size == text.room)
        grow_to(text, std::max(block_size, 2 * text.room));
    ssize_t got = read_into(reader.descriptor, text);
    reader.at_end = got == 0;
    return got >= 0;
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

bool holds_nul(const char* begin, const char* end) {
    return begin != end &&
           std::memchr(begin, '\0', static_cast<std::size_t>(end - begin)) != nullptr;
}

std::size_t count_lines(const char* begin, const char* end) {
    std::size_t lines = 0;
    while (begin != end) {
        ++lines;
        const void* newline = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
        if (newline == nullptr)
            break;
        begin = static_cast<const char*>(newline) + 1;
    }
    return lines;
}

}  // namespace updater
