// SPDX-License-Identifier: MIT
#pragma once
// The notification after the folders were renamed: which moved, and which stayed and why.

#include <span>
#include <string>

#include "texts/folder_lines.h"
#include "texts/question_texts.h"
#include "texts/stay_reasons.h"

namespace companion {

struct folder_stay {
    folder_rename folder;
    stay_reason reason = stay_reason::system_error;
    int error = 0;  // the errno of a system_error
};

notification_text result_text(std::span<const folder_rename> moved,
                              std::span<const folder_stay> stayed);

}  // namespace companion
