// SPDX-License-Identifier: MIT
// `test`: evaluates the conditional expression formed by its operands.

#include "program_entry.h"

int main(int argc, char** argv) {
    evaluator::start_up(argc, argv);
    return evaluator::evaluate_command_line();
}
