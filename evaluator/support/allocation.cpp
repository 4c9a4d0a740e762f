// SPDX-License-Identifier: MIT
#include "support/allocation.h"

#include <error.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>

namespace evaluator {

int exit_failure_status = 1;

void allocation_failed() {
    error(exit_failure_status, 0, "%s", dcgettext(nullptr, "memory exhausted", LC_MESSAGES));
    // error() returns only for status 0; there is nothing sensible left to do.
    std::abort();
}

void* allocate_or_fail(std::size_t size) {
    // Size 0 is part of the contract: whatever the system gives for it is passed on.
    void* block = std::malloc(size);  // NOLINT(clang-analyzer-optin.portability.UnixAPI)
    if (block == nullptr && size != 0)
        allocation_failed();
    return block;
}

void* reallocate_or_fail(void* block, std::size_t size) {
    if (size == 0 && block != nullptr) {
        std::free(block);
        return nullptr;
    }
    if (block == nullptr)
        return allocate_or_fail(size);
    void* resized = std::realloc(block, size);
    if (resized == nullptr && size != 0)
        allocation_failed();
    return resized;
}

}  // namespace evaluator
