// SPDX-License-Identifier: MIT
#pragma once
// Opening only regular files: a FIFO would block the open for ever and a device such as
// /dev/zero would feed the readers without end.

#include <cstdio>
#include <string>

namespace updater {

// A reading stream on the file, or null with errno set; anything but a regular file fails,
// and so does a symbolic link when `follow_links` is false.
std::FILE* open_regular_for_reading(const std::string& path, bool follow_links = true);

// The same for writing, creating the file or truncating it in place.
std::FILE* open_regular_for_writing(const std::string& path, bool follow_links = true);

}  // namespace updater
