// SPDX-License-Identifier: MIT
#pragma once
// Storage for the texts of a long list: pairs of NUL-terminated texts packed into large
// blocks, so that a million short lines cost a few bytes each and no allocation of their own.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace updater {

struct text_arena {
    // Larger pairs get a block of their own, so that the tail a block leaves unused stays small.
    static constexpr std::size_t block_size = 65536;
    static constexpr std::size_t large_pair = block_size / 16;

    text_arena() = default;
    text_arena(const text_arena&) = delete;
    text_arena& operator=(const text_arena&) = delete;
    text_arena(text_arena&& other) noexcept;
    text_arena& operator=(text_arena&& other) noexcept;
    ~text_arena() = default;

    // Stores `first`, a NUL, `second` and a NUL, and returns where they begin.
    const char* store_pair(std::string_view first, std::string_view second);
    // Takes over a block from malloc in which the two texts already lie, and lays them out as
    // store_pair does; the block may move.
    const char* adopt_pair(char* block, std::string_view first, std::string_view second);
    void clear() noexcept;

private:
    struct block_freer {
        void operator()(char* block) const noexcept { std::free(block); }
    };
    using block = std::unique_ptr<char, block_freer>;

    char* new_block(std::size_t size);

    std::vector<block> blocks;
    char* next = nullptr;  // the free room of the last shared block
    char* end = nullptr;
};

}  // namespace updater
