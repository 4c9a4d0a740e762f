// SPDX-License-Identifier: MIT
#pragma once
// Quoted operands kept in numbered slots until the same slot is used again.

namespace evaluator {

// Slot 0; the text is owned by the slot. errno is left unchanged.
const char* quote_operand(const char* text);

// The given slot (0 or 1 in practice); a negative slot aborts. errno is left unchanged.
const char* quote_operand_n(int slot, const char* text);

}  // namespace evaluator
