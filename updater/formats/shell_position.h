// SPDX-License-Identifier: MIT
#pragma once
// Where a shell that sources the list stands between its lines: between two commands at the
// top, or within a construct (a quote, a compound command, a substitution, a here-document, a
// line that an operator or a backslash carries on). A line is made a comment only from the top
// back to the top, so that a list the shells source still sources once rewritten. Read line by
// line, and careful the other way: what it cannot follow counts as within a construct.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

enum class shell_construct : std::uint8_t {
    single_quote,
    double_quote,
    backquote,
    parameter,     // ${...}
    substitution,  // $(...)
    group,         // (...)
    brace,         // { ...; }
    conditional,   // if ... fi
    loop,          // while, until, for or select ... done
    case_subject,  // case WORD, before its "in"
    case_pattern,
    case_body,
};

struct here_document {
    std::string delimiter;
    bool strip_tabs = false;  // <<-
};

struct shell_position {
    std::vector<shell_construct> open;
    std::vector<here_document> pending;  // bodies that begin after the line being read
    std::vector<here_document> bodies;   // being read, the first one now
    bool command_start = true;           // a reserved word here would be one
    bool in_word = false;
    bool goes_on = false;  // the last line ended in a backslash, "&&", "||" or "|"
    bool lost = false;     // something it cannot follow came: never at the top again
};

// Between two commands, outside every construct.
bool at_top(const shell_position& position);

// Reads one line, its newline not included; a NUL byte, which shells drop, counts for nothing.
void read_shell_line(shell_position& position, std::string_view line);

// Reads each line of a text, the last one ending with the text.
void read_shell_lines(shell_position& position, std::string_view text);

}  // namespace updater
