// SPDX-License-Identifier: MIT
#pragma once
// The question's notification: which folders have names of another language and what they
// would be called, and the two answers.

#include <span>
#include <string>

#include "texts/folder_lines.h"

namespace companion {

struct notification_text {
    std::string summary;
    std::string body;  // plain text, one line a folder
};

notification_text question_text(std::span<const folder_rename> folders);

std::string rename_label();
std::string keep_label();

}  // namespace companion
