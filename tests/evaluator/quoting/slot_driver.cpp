// SPDX-License-Identifier: MIT
// Quotes each SLOT=TEXT argument into its slot and reports, per call, the quoted length,
// whether errno survived and every allocation the call's own code made:
//   "<slot> <length> <errno kept|changed> [<malloc N|realloc N|free>...]"
// The allocator is interposed to see those calls, so this driver is not built for sanitizers.
// Calls the C library makes for itself (a message lookup allocates on some versions) come from
// outside this executable's code and are left out.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quoting/locale_charset.h"
#include "quoting/result_slots.h"

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);
extern "C" void __libc_free(void* block);

// Bounds of this executable's code, which holds the slots' code linked in statically.
extern "C" const char __executable_start[];
extern "C" const char etext[];

namespace {

bool watching = false;
// A fixed area, so that keeping the log allocates nothing itself.
char allocation_log[1024];
std::size_t log_length = 0;

bool made_by_this_program(const void* caller) {
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    return at >= reinterpret_cast<std::uintptr_t>(__executable_start) &&
           at < reinterpret_cast<std::uintptr_t>(etext);
}

void note(const void* caller, const char* what, std::size_t size, bool with_size) {
    if (!watching || !made_by_this_program(caller))
        return;
    char entry[64];
    const int length = with_size ? std::snprintf(entry, sizeof entry, " %s %zu", what, size)
                                 : std::snprintf(entry, sizeof entry, " %s", what);
    if (length < 0 || log_length + static_cast<std::size_t>(length) >= sizeof allocation_log)
        std::abort();
    std::memcpy(allocation_log + log_length, entry, static_cast<std::size_t>(length) + 1);
    log_length += static_cast<std::size_t>(length);
}

}  // namespace

extern "C" void* malloc(std::size_t size) noexcept {
    note(__builtin_return_address(0), "malloc", size, true);
    return __libc_malloc(size);
}

extern "C" void* realloc(void* block, std::size_t size) noexcept {
    note(__builtin_return_address(0), "realloc", size, true);
    return __libc_realloc(block, size);
}

extern "C" void free(void* block) noexcept {
    if (block != nullptr)
        note(__builtin_return_address(0), "free", 0, false);
    __libc_free(block);
}

int main(int argc, char** argv) {
    // The alias table is loaded on first use; its allocations are not the slots'.
    evaluator::locale_charset_name();
    for (int i = 1; i < argc; ++i) {
        const char* equals = std::strchr(argv[i], '=');
        if (equals == nullptr)
            return 99;
        const int slot = std::atoi(argv[i]);
        log_length = 0;
        allocation_log[0] = '\0';
        errno = EILSEQ;
        watching = true;
        const char* quoted = slot == 0 ? evaluator::quote_operand(equals + 1)
                                       : evaluator::quote_operand_n(slot, equals + 1);
        watching = false;
        const bool kept = errno == EILSEQ;
        std::printf("%d %zu %s [%s ]\n", slot, std::strlen(quoted), kept ? "kept" : "changed",
                    allocation_log);
    }
    return 0;
}
