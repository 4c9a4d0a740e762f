// SPDX-License-Identifier: MIT
#pragma once
// The closing of one output stream behind finish_standard_output, exposed for its tests only.

#include <cstdio>

namespace evaluator {

// 0 when nothing written to the stream was lost, EOF otherwise.
int close_output_stream(std::FILE* stream);

}  // namespace evaluator
