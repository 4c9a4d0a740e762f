// SPDX-License-Identifier: MIT
#include "support/program_name.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace evaluator {

void record_program_name(const char* name) {
    if (name == nullptr) {
        // No prefix and no translation: nothing about the process can be trusted yet.
        std::fputs("A NULL argv[0] was passed through an exec system call.\n", stderr);
        std::abort();
    }
    const std::string_view whole(name);
    const std::size_t slash = whole.rfind('/');
    // No throwing std call here: it would link the exception machinery into every start.
    if (slash != std::string_view::npos && slash + 1 >= 7 &&
        std::string_view(name + slash + 1 - 7, 7) == "/.libs/") {
        // A libtool-style uninstalled build runs the real binary from .libs/, sometimes as lt-NAME.
        name += slash + 1;
        if (std::string_view(name).starts_with("lt-")) {
            name += 3;
            program_invocation_short_name = const_cast<char*>(name);
        }
    }
    program_invocation_name = const_cast<char*>(name);
}

}  // namespace evaluator
