// SPDX-License-Identifier: MIT
#pragma once
// The updater's text files read into memory, and taken apart into lines where they lie.

#include <cstddef>
#include <cstdio>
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

// The next line of a stream, read into `line` without its newline, but no more than `most`
// bytes of it: `whole` is false when more of the line follows, to be read by the next calls.
// False at the end of the stream or, with its error set, on a read error.
bool read_line_piece(std::FILE* stream, std::size_t most, std::string& line, bool& whole);

}  // namespace updater
