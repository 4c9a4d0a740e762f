// SPDX-License-Identifier: MIT
#pragma once
// Preparations of a child process before it runs the program, for run_request::in_child.

#include <cstddef>

namespace testing_support {

// Puts /dev/full on `descriptor`: opens succeed, every write fails with ENOSPC.
void redirect_to_dev_full(int descriptor);

// Caps the address space at `bytes`, soft and hard, so that large allocations are refused.
void limit_address_space(std::size_t bytes);

// Writes to a pipe without a reader then fail with EPIPE instead of ending the process.
void ignore_broken_pipes();

}  // namespace testing_support
