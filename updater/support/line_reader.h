// SPDX-License-Identifier: MIT
#pragma once
// The updater's text files read into memory with read(2), whole or a large block at a time,
// and taken apart into lines where they lie.

#include <cstddef>
#include <memory>
#include <string_view>

namespace updater {

// Bytes read from a file, with one spare byte after them for a NUL.
struct read_text {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t room = 0;  // bytes `data` holds, the spare one not counted
};

// Reads the whole file into `text`; false, with errno set, on a read error. A file too large
// for the memory there is ends the run.
bool read_whole(int descriptor, read_text& text);

// A text held in memory as a file read into it would be.
read_text copy_of_text(std::string_view text);

// A file read a block at a time, so that a reader that keeps nothing of it runs in constant
// memory: a block grows only for a line longer than it.
struct block_reader {
    int descriptor = -1;
    read_text text;
    bool at_end = false;
};

// Drops the first `consumed` bytes of the block, moves the rest to its front and reads on
// after it; false, with errno set, on a read error.
bool read_more(block_reader& reader, std::size_t consumed);

// One line of a text in memory: `text` up to its first NUL, since every text of the updater is
// a C text, and `next` where the line after it begins; `ended` when a newline ended it.
struct text_line {
    char* start;
    std::string_view text;
    char* next;
    bool ended;
};

// `may_hold_nul` false says the text holds no NUL byte, which spares a search per line.
text_line line_at(char* at, char* end, bool may_hold_nul = true);

// Whether [begin, end) holds a NUL byte.
bool holds_nul(const char* begin, const char* end);
inline bool holds_nul(std::string_view text) {
    return holds_nul(text.data(), text.data() + text.size());
}

// The lines of [begin, end), a last one without a newline among them.
std::size_t count_lines(const char* begin, const char* end);

}  // namespace updater
