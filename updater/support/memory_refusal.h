// SPDX-License-Identifier: MIT
#pragma once
// A refused allocation ends a run of either updater program with one line and status 1,
// before anything half-read could be taken for the whole.

namespace updater {

[[noreturn]] void out_of_memory();

// Makes every refused operator new end the process through out_of_memory().
void end_runs_on_refused_memory();

}  // namespace updater
