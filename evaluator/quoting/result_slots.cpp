// SPDX-License-Identifier: MIT
#include "quoting/result_slots.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "quoting/quoting_engine.h"
#include "support/allocation.h"

namespace evaluator {

namespace {

// Quotes operands into numbered slots whose buffers are kept and reused, so a returned text lasts
// only until the same slot is used again. A call first extends the slot array if needed, then
// quotes, and quotes a second time into a larger buffer if the text did not fit. The slots are
// plain globals without locking.
struct quote_slot {
    std::size_t capacity;
    char* buffer;
};

// Slot 0 starts here, so that a short diagnostic costs no allocation.
char first_slot_buffer[256];
quote_slot first_quote_slot{sizeof first_slot_buffer, first_slot_buffer};

quote_slot* quote_slots = &first_quote_slot;
std::int32_t quote_slot_count = 1;

void grow_slot_array(int slot) {
    const std::size_t wanted = static_cast<std::size_t>(slot) + 1;
    // The count is 32-bit: one more slot than it can hold is as impossible as too many bytes.
    if (wanted > INT32_MAX || wanted > SIZE_MAX / sizeof(quote_slot))
        allocation_failed();
    // The first array is static storage and must not reach the reallocation; its one slot is
    // copied over instead.
    const bool still_static = quote_slots == &first_quote_slot;
    auto* grown = static_cast<quote_slot*>(
        reallocate_or_fail(still_static ? nullptr : quote_slots, wanted * sizeof(quote_slot)));
    if (still_static)
        grown[0] = first_quote_slot;
    // Capacity 0 means nothing is written through the null buffer, and the first use then
    // allocates one.
    for (std::size_t i = static_cast<std::size_t>(quote_slot_count); i < wanted; ++i) {
        grown[i] = quote_slot{0, nullptr};
    }
    quote_slots = grown;
    quote_slot_count = static_cast<std::int32_t>(wanted);
}

const char* quote_in_slot(int slot, const char* text) {
    const int saved_errno = errno;
    if (slot < 0)
        std::abort();
    if (slot >= quote_slot_count)
        grow_slot_array(slot);

    quote_slot& chosen = quote_slots[slot];
    const std::size_t length = quote_into_buffer(chosen.buffer, chosen.capacity, text);
    // The length leaves out the null byte: 255 fits the 256 bytes, while 256 needs a new buffer of
    // 257.
    if (length >= chosen.capacity) {
        chosen.capacity = length + 1;
        if (chosen.buffer != first_slot_buffer)
            std::free(chosen.buffer);
        chosen.buffer = static_cast<char*>(allocate_or_fail(chosen.capacity));
        quote_into_buffer(chosen.buffer, chosen.capacity, text);
    }
    errno = saved_errno;
    return chosen.buffer;
}

}  // namespace

const char* quote_operand(const char* text) {
    return quote_in_slot(0, text);
}

const char* quote_operand_n(int slot, const char* text) {
    return quote_in_slot(slot, text);
}

}  // namespace evaluator
