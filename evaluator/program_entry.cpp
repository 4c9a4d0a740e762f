#include "program_entry.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>

#include "argument_count_rules.h"
#include "evaluation_cursor.h"
#include "quoting/result_slots.h"
#include "stack_depth_guard.h"
#include "support/allocation.h"
#include "support/closing_standard_output.h"
#include "support/program_name.h"

namespace evaluator {

void start_up(int argc, char** argv) {
    record_program_name(argv[0]);
    std::setlocale(LC_ALL, "");
    bindtextdomain("brindle", BRINDLE_LOCALE_DIR);
    textdomain("brindle");
    exit_failure_status = 2;
    std::atexit(finish_standard_output);
    cursor = {argv, argc, 1};
    measure_stack_room();
}

int evaluate_command_line() {
    if (cursor.word_count <= 1)
        return 1;
    const bool value = evaluate_by_count(cursor.word_count - 1);
    if (cursor.position == cursor.word_count)
        return value ? 0 : 1;
    syntax_error("extra argument %s", quote_operand(cursor.words[cursor.position]));
}

}  // namespace evaluator
