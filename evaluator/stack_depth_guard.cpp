// SPDX-License-Identifier: MIT
#include "stack_depth_guard.h"

#include <sys/auxv.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>

namespace evaluator {

namespace {

// What the diagnostic of a refused group needs below the deepest group: formatting, the
// catalogue lookup, error() on an unbuffered stream and the exit handlers; about 11 KiB
// measured, most of it the formatter's buffer for the unbuffered standard error.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uintptr_t error_path_room = 24 * 1024;  // instrumented frames are larger
#else
constexpr std::uintptr_t error_path_room = 16 * 1024;
#endif

// How far below the first group's frame the limit is first looked up; the room kept for the
// error path exceeds what it needs by more than this.
constexpr std::uintptr_t unmeasured_depth = 2 * 1024;

// Assumption: Linux copies the program's file name (AT_EXECFN) to the very top of the main
// thread's stack, just below the end of its mapping, and counts RLIMIT_STACK from that end.
std::uintptr_t stack_top() {
    // The auxiliary vector holds the address as an integer.
    const auto* file_name =
        reinterpret_cast<const char*>(getauxval(AT_EXECFN));  // NOLINT(performance-no-int-to-ptr)
    if (file_name == nullptr)
        return 0;
    const std::uintptr_t page = getauxval(AT_PAGESZ);
    const std::uintptr_t end =
        reinterpret_cast<std::uintptr_t>(file_name) + std::strlen(file_name) + 1;
    return (end + page - 1) / page * page;
}

// Frames below the returned address leave too little room; 0 when no limit applies.
std::uintptr_t lowest_allowed_frame() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    const std::uintptr_t top = stack_top();
    return top > limit.rlim_cur ? top - limit.rlim_cur + error_path_room : 0;
}

}  // namespace

bool stack_room_left() {
    static std::uintptr_t first_group_frame = 0;
    static std::uintptr_t lowest_frame = 0;
    static bool measured = false;
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (!measured) {
        // A few groups deep, the stack cannot yet have run into a limit the program started
        // under with the error path's room: most expressions never pay for the lookup.
        if (first_group_frame == 0)
            first_group_frame = frame;
        if (first_group_frame - frame < unmeasured_depth)
            return true;
        lowest_frame = lowest_allowed_frame();
        measured = true;
    }
    return frame >= lowest_frame;
}

}  // namespace evaluator
