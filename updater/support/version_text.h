// SPDX-License-Identifier: MIT
#pragma once
// What --version prints, the same for both programs.

#include <string>
#include <string_view>

namespace updater {

// The program's name, the project's name and its version, then the copyright and licence
// lines, each ending with a newline.
std::string version_text(std::string_view program);

}  // namespace updater
