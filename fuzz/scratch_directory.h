// SPDX-License-Identifier: MIT
#pragma once
// A private temporary directory for the targets that read and write real files.

#include <string>

namespace fuzzing {

// Made on first use under TMPDIR, else /dev/shm, else /tmp, and removed at exit.
const std::string& scratch_directory();

// Replaces the file `name` in the scratch directory with exactly these bytes.
void write_scratch_file(const std::string& name, const unsigned char* data, std::size_t size);

// The whole content of a file; aborts when it cannot be read.
std::string read_whole_file(const std::string& path);

}  // namespace fuzzing
