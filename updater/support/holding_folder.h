// SPDX-License-Identifier: MIT
#pragma once
// Whether a folder holds a directory, however the paths to either are written: found by
// climbing from the directory to the root, so that links and ".." cannot hide it.

#include <sys/stat.h>

namespace updater {

// Whether `folder` is the open `directory` or one of the directories above it.
bool holds_directory(const struct stat& folder, int directory);

}  // namespace updater
