// SPDX-License-Identifier: MIT
#pragma once
// Start-up of `test` and the evaluation of its whole command line.

namespace evaluator {

// Program name, locale, message catalogue, failure status, closing at exit, cursor.
void start_up(int argc, char** argv);

// 0 when the operands form a true expression, 1 when false or absent; errors exit with 2.
// Invoked as "[", the last operand must be "]" and is not part of the expression.
int evaluate_command_line();

}  // namespace evaluator
