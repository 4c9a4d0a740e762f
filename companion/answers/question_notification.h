// SPDX-License-Identifier: MIT
#pragma once
// The notification that asks: which folders have names of another language, what they would be
// called, and the two answers.

#include <span>
#include <string_view>

#include "bus/notification.h"
#include "run/companion_entry.h"
#include "texts/question_texts.h"

namespace companion {

inline constexpr std::string_view rename_action = "rename";
inline constexpr std::string_view keep_action = "keep";

notification question_notification(std::span<const updater::folder_to_rename> folders);

// A notification of the companion's with the text, and no actions.
notification companion_notification(const notification_text& text);

}  // namespace companion
