// SPDX-License-Identifier: MIT
// Preloaded into scripthost: refuses every allocation of exactly one interpreter's size, so
// that creating the interpreter fails while everything before it works.

#include <cstddef>

#include <EXTERN.h>
#include <perl.h>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);

extern "C" void* malloc(std::size_t size) noexcept {
    if (size == sizeof(PerlInterpreter))
        return nullptr;
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    if (count * size == sizeof(PerlInterpreter))
        return nullptr;
    return __libc_calloc(count, size);
}
