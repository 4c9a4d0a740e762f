// SPDX-License-Identifier: MIT
#pragma once
// The updater's text files read into memory, and taken apart into lines where they lie.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace updater {

// Reads the whole file into `text`; false, with errno set, on a read error. A file too large
// for the memory there is ends the run.
bool read_whole(int descriptor, std::string& text);

// One line of a text in memory: `text` up to its first NUL, since every text of the updater is
// a C text, and `next` where the line after it begins; `ended` when a newline ended it.
struct text_line {
    char* start;
    std::string_view text;
    char* next;
    bool ended;
};

// `may_hold_nul` false keeps the line whole, NUL bytes and all.
text_line line_at(char* at, char* end, bool may_hold_nul = true);

// A file read a line at a time through one buffer of a fixed size, so that a reader that
// keeps no line runs in bounded memory: a line longer than the buffer comes in pieces.
struct line_stream {
    // The buffer is only ever read where a read filled it, so it starts unset.
    explicit line_stream(int descriptor, std::size_t size = 65536)
        : descriptor(descriptor),
          buffer(std::make_unique_for_overwrite<char[]>(size)),
          size(size) {}

    int descriptor;
    std::unique_ptr<char[]> buffer;
    std::size_t size;
    std::size_t begin = 0;  // of what is read and not yet handed out
    std::size_t end = 0;
    bool at_end = false;
    bool within_line = false;  // the last piece handed out was not a line's last
};

// The next piece of a line, without its newline, into `piece`, which is valid until the next
// call: the rest of the line, `whole`, or as much of it as the buffer holds. False at the end,
// or, with errno set and `failed`, on a read error.
bool read_line_piece(line_stream& stream, std::string_view& piece, bool& whole, bool& failed);

}  // namespace updater
