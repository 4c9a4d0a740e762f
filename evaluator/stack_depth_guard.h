// SPDX-License-Identifier: MIT
#pragma once
// How deep parenthesis groups may recurse before the stack could no longer hold the error path.

namespace evaluator {

// False once the caller's frame is so low that only the room for a diagnostic is left. The
// stack is measured once, at the first call, so that runs without groups never pay for it.
bool stack_room_left();

}  // namespace evaluator
