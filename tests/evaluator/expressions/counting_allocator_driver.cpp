// SPDX-License-Identifier: MIT
// `test` with an allocator that counts every call made while the expression is evaluated,
// printed on standard output after a successful evaluation.

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "program_entry.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

bool counting = false;
unsigned long calls = 0;

void count() {
    if (counting)
        ++calls;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count_of, std::size_t size) noexcept {
    count();
    return __libc_calloc(count_of, size);
}

void* realloc(void* block, std::size_t size) noexcept {
    count();
    return __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    count();
    *result = __libc_memalign(alignment, size);
    return *result == nullptr && size != 0 ? 12 : 0;
}

void free(void* block) noexcept {
    __libc_free(block);
}

}  // extern "C"

int main(int argc, char** argv) {
    evaluator::start_up(argc, argv);
    counting = true;
    // Shows that the counter sees a call made inside the window.
    if (std::getenv("COUNTING_SELF_CHECK") != nullptr) {
        void* volatile block = std::malloc(1);
        std::free(block);
    }
    const int status = evaluator::evaluate_command_line();
    counting = false;
    std::printf("allocations %lu\n", calls);
    return status;
}
