// SPDX-License-Identifier: MIT
#include "support/file_descriptor.h"

#include <unistd.h>

namespace updater {

file_descriptor::~file_descriptor() {
    if (number >= 0)
        close(number);
}

}  // namespace updater
