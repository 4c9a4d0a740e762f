// SPDX-License-Identifier: MIT
#include "program_entry.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

#include "argument_count_rules.h"
#include "evaluation_cursor.h"
#include "quoting/result_slots.h"
#include "support/allocation.h"
#include "support/closing_standard_output.h"
#include "support/program_name.h"

namespace evaluator {

namespace {

// Invoked as "[", the program wants a closing "]" as its last operand, which is not part of the
// expression; under any other name "]" is an ordinary word.
void drop_closing_bracket() {
    const std::string_view name = cursor.words[0];
    if (!name.ends_with('[') || (name.size() > 1 && name[name.size() - 2] != '/'))
        return;
    if (cursor.word_count < 2 || word_at(cursor.word_count - 1) != "]")
        syntax_error("missing ']'");
    cursor.words[--cursor.word_count] = nullptr;
}

}  // namespace

void start_up(int argc, char** argv) {
    record_program_name(argv[0]);
    std::setlocale(LC_ALL, "");
    bindtextdomain("brindle", BRINDLE_LOCALE_DIR);
    textdomain("brindle");
    exit_failure_status = 2;
    std::atexit(finish_standard_output);
    cursor = {argv, argc, 1};
}

int evaluate_command_line() {
    drop_closing_bracket();
    if (cursor.word_count <= 1)
        return 1;
    const bool value = evaluate_by_count(cursor.word_count - 1);
    if (cursor.position == cursor.word_count)
        return value ? 0 : 1;
    syntax_error("extra argument %s", quote_operand(cursor.words[cursor.position]));
}

}  // namespace evaluator
