// SPDX-License-Identifier: MIT
#include "property_check.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

void require(bool holds, std::string_view description) {
    if (holds)
        return;
    // A view need not end in a NUL, so the precision bounds what is read from it.
    std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(description.size()),
                 description.data());
    std::abort();
}

}  // namespace fuzzing
