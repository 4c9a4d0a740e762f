#pragma once
// How deep parenthesis groups may recurse before the stack could no longer hold the error path.

namespace evaluator {

// Reads the stack limit and where the stack begins; once, at start-up.
void measure_stack_room();

// False once the caller's frame is so low that only the room for a diagnostic is left.
bool stack_room_left();

}  // namespace evaluator
