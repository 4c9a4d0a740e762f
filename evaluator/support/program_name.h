// SPDX-License-Identifier: MIT
#pragma once
// The program name that prefixes every diagnostic.

namespace evaluator {

// Stores argv[0] (minus a build-tree ".libs/" and "lt-" prefix) in program_invocation_name;
// a null name ends the process with SIGABRT.
void record_program_name(const char* name);

}  // namespace evaluator
