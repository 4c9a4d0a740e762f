// SPDX-License-Identifier: MIT
#pragma once
// Opening only regular files: a FIFO would block the open for ever and a device such as
// /dev/zero would feed the readers without end.

#include <string>

#include "support/file_descriptor.h"

namespace updater {

// A descriptor open for reading the file, or a closed one with errno set; anything but a
// regular file fails, and so does a symbolic link when `follow_links` is false.
[[nodiscard]] file_descriptor open_regular_for_reading(const std::string& path,
                                                       bool follow_links = true);

// The same for `name` in the open `directory`, through a link only when `follow_links` is true.
[[nodiscard]] file_descriptor open_regular_for_reading_at(int directory, const std::string& name,
                                                          bool follow_links = false);

}  // namespace updater
