// Built without exceptions, the program never catches one: every throw of the C++ library ends
// the process. Defining the allocator of exception objects here ends it at the throw instead,
// and keeps the library's own allocator, with its 70 KB emergency reserve taken from the heap
// at start, out of the statically linked program.

#include <cxxabi.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void give_up() {
    // A refused allocation is the one exception that input can cause; the rest are faults.
    std::fputs("Out of memory\n", stderr);
    std::abort();
}

}  // namespace

extern "C" {

void* __cxa_allocate_exception(std::size_t /*size*/) noexcept {
    give_up();
}

void __cxa_free_exception(void* /*object*/) noexcept {
    give_up();
}

}  // extern "C"
