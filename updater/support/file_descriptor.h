// SPDX-License-Identifier: MIT
#pragma once
// An open descriptor that closes itself, so that no path through a run leaks one.

#include <utility>

namespace updater {

struct file_descriptor {
    file_descriptor() = default;
    explicit file_descriptor(int open_descriptor) : number(open_descriptor) {}
    file_descriptor(file_descriptor&& other) noexcept : number(std::exchange(other.number, -1)) {}
    file_descriptor& operator=(file_descriptor&& other) noexcept {
        std::swap(number, other.number);
        return *this;
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    ~file_descriptor();

    bool is_open() const { return number >= 0; }
    // Hands the descriptor over to a taker that closes it, such as a stream.
    int release() { return std::exchange(number, -1); }

    int number = -1;
};

}  // namespace updater
