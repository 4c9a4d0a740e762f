// SPDX-License-Identifier: MIT
// `test` whose text domain is bound to the catalogue directory in $CATALOGUE_DIR, so that a test
// can show that every message is looked up before it is formatted.

#include <libintl.h>

#include <cstdlib>

#include "program_entry.h"

int main(int argc, char** argv) {
    evaluator::start_up(argc, argv);
    bindtextdomain("brindle", std::getenv("CATALOGUE_DIR"));
    return evaluator::evaluate_command_line();
}
