// SPDX-License-Identifier: MIT
#pragma once
// Ordering of file time stamps, seconds first and nanoseconds for equal seconds.

#include <ctime>

namespace evaluator {

inline bool later_than(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace evaluator
