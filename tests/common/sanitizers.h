// SPDX-License-Identifier: MIT
#pragma once
// Whether this build runs under AddressSanitizer and UndefinedBehaviorSanitizer, whose
// allocator, shared runtimes and address-space needs some tests cannot live with.

namespace testing_support {

inline constexpr bool sanitized_build = BRINDLE_SANITIZED != 0;

}  // namespace testing_support
