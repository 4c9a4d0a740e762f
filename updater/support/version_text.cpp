// SPDX-License-Identifier: MIT
#include "support/version_text.h"

namespace updater {

std::string version_text(std::string_view program) {
    std::string text(program);
    text += " (brindle) " BRINDLE_VERSION
            "\n"
            "Copyright (C) " BRINDLE_COPYRIGHT
            "\n"
            "License: MIT <https://opensource.org/licenses/MIT>\n";
    return text;
}

}  // namespace updater
