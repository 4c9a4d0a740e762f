// SPDX-License-Identifier: MIT
#include "exact_copy.h"

#include <algorithm>

namespace fuzzing {

std::unique_ptr<char[]> exact_copy(std::string_view bytes) {
    // An empty view still gives a non-null block, of zero bytes, so reading even its first byte is
    // already past the end.
    auto copy = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return copy;
}

std::unique_ptr<char[]> exact_text(std::string_view bytes) {
    auto copy = std::make_unique<char[]>(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    copy[bytes.size()] = '\0';
    return copy;
}

}  // namespace fuzzing
