// SPDX-License-Identifier: MIT
#pragma once
// How deep parenthesis groups may recurse before the stack could no longer hold the error path.

namespace evaluator {

// False once the caller's frame is so low that only the room for a diagnostic is left. The
// stack is measured once, when groups first nest a few levels deep, so that runs with no or
// shallow groups never pay for it.
bool stack_room_left();

}  // namespace evaluator
