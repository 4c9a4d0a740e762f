// SPDX-License-Identifier: MIT
#pragma once
// Closing standard output and standard error at exit, so that a lost write is reported.

#include <cstdio>

namespace evaluator {

// Registered with atexit: "write error" and exit_failure_status when output was lost.
void finish_standard_output();

// Flushes, then closes; the flush's error number wins.
int flush_and_close_stream(std::FILE* stream);

}  // namespace evaluator
