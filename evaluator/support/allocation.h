// SPDX-License-Identifier: MIT
#pragma once
// Allocation that never fails silently, and the status used when the support code gives up.

#include <cstddef>

namespace evaluator {

// Exit status of support failures; 1 at start, the program sets it to 2.
extern int exit_failure_status;

// Reports "memory exhausted" and exits with exit_failure_status.
[[noreturn]] void allocation_failed();

// malloc that ends the process when a non-zero size is refused.
void* allocate_or_fail(std::size_t size);

// realloc that ends the process when a non-zero size is refused; size 0 frees the block.
void* reallocate_or_fail(void* block, std::size_t size);

}  // namespace evaluator
