// SPDX-License-Identifier: MIT
#include "file_descriptor.h"

#include <unistd.h>

namespace updater {

file_descriptor::~file_descriptor() {
    if (number >= 0)
        close(number);
}

}  // namespace updater
