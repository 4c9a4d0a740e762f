// SPDX-License-Identifier: MIT
#pragma once
// The examples of the README and the manual pages, as a reader sees them and would paste them.
//
// An example is the code block right after a marker: "<!-- example -->" before an indented
// block of the README, '.\" example' before an .EX block of a page. Words after "example" set
// the account it runs on: "new-account" (never logged in; otherwise it has logged in once) and
// "files=a,b" (files in the home that the example works on). A block with lines that begin
// with "$ " is a transcript: each such line is a command (continued by lines ending in a
// backslash or beginning with "> "), and the lines after it up to the next command are its
// output. Any other block is a script whose output the document does not state.

#include <string>
#include <string_view>
#include <vector>

namespace docs_testing {

struct transcript_step {
    std::string command;
    std::string output;  // each line with its newline, as the command prints it
};

struct example {
    std::string where;  // document:line of the block's first line
    std::vector<std::string> lines;
    bool new_account = false;
    std::vector<std::string> files;
    std::vector<transcript_step> steps;  // empty for a script
};

struct extraction {
    std::vector<example> examples;
    std::vector<std::string> problems;  // document:line: what is wrong there
};

// `name` is what `where` and the problems begin with.
extraction markdown_examples(const std::string& name, std::string_view text);
extraction roff_examples(const std::string& name, std::string_view text);

// Whether a line of a code block runs one of the programs (or a shell's test), so that an
// unmarked block that holds it is an example left out.
bool runs_a_program(std::string_view line);

}  // namespace docs_testing
