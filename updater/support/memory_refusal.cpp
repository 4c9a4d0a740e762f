// SPDX-License-Identifier: MIT
#include "support/memory_refusal.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace updater {

void out_of_memory() {
    std::fputs("Out of memory\n", stderr);
    // Nothing was replaced yet: a temporary file left behind is removed by the next run.
    std::exit(1);
}

void end_runs_on_refused_memory() {
    std::set_new_handler(out_of_memory);
}

}  // namespace updater
