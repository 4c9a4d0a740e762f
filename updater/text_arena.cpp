// SPDX-License-Identifier: MIT
#include "text_arena.h"

#include <cstring>
#include <utility>

#include "memory_refusal.h"

namespace updater {

namespace {

char* put_pair(char* out, std::string_view first, std::string_view second) {
    // Either text may lie in the room it is moved into, never after its own place; an empty
    // text may have no place at all.
    if (!first.empty())
        std::memmove(out, first.data(), first.size());
    out[first.size()] = '\0';
    char* rest = out + first.size() + 1;
    if (!second.empty())
        std::memmove(rest, second.data(), second.size());
    rest[second.size()] = '\0';
    return out;
}

}  // namespace

text_arena::text_arena(text_arena&& other) noexcept
    : blocks(std::exchange(other.blocks, {})),
      next(std::exchange(other.next, nullptr)),
      end(std::exchange(other.end, nullptr)) {}

text_arena& text_arena::operator=(text_arena&& other) noexcept {
    if (this != &other) {
        blocks = std::exchange(other.blocks, {});
        next = std::exchange(other.next, nullptr);
        end = std::exchange(other.end, nullptr);
    }
    return *this;
}

char* text_arena::new_block(std::size_t size) {
    // The vector grows before the block exists, so that a refusal there leaks nothing.
    blocks.reserve(blocks.size() + 1);
    char* fresh = static_cast<char*>(std::malloc(size));
    if (fresh == nullptr)
        out_of_memory();
    blocks.emplace_back(fresh);
    return fresh;
}

const char* text_arena::store_pair(std::string_view first, std::string_view second) {
    std::size_t size = first.size() + second.size() + 2;
    if (size > large_pair)
        return put_pair(new_block(size), first, second);
    if (static_cast<std::size_t>(end - next) < size) {
        next = new_block(block_size);
        end = next + block_size;
    }
    char* stored = put_pair(next, first, second);
    next += size;
    return stored;
}

const char* text_arena::adopt_pair(char* block, std::string_view first, std::string_view second) {
    std::size_t size = first.size() + second.size() + 2;
    put_pair(block, first, second);
    // Shrinking gives back what the block held beyond the two texts; a refusal keeps it whole.
    if (void* shrunk = std::realloc(block, size))
        block = static_cast<char*>(shrunk);
    blocks.reserve(blocks.size() + 1);
    blocks.emplace_back(block);
    return block;
}

void text_arena::clear() noexcept {
    blocks.clear();
    next = nullptr;
    end = nullptr;
}

}  // namespace updater
