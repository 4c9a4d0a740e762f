// SPDX-License-Identifier: MIT
#include "answers/question_notification.h"

#include <string>
#include <vector>

namespace companion {

namespace {

constexpr const char* program_name = "xdg-homeplaces-ask";

}  // namespace

notification companion_notification(const notification_text& text) {
    notification shown;
    shown.app_name = program_name;
    shown.app_icon = "folder";
    shown.summary = text.summary;
    shown.body = text.body;
    shown.hints = {{"desktop-entry", std::string(program_name)}};
    return shown;
}

notification question_notification(std::span<const updater::folder_to_rename> folders) {
    std::vector<folder_rename> lines;
    lines.reserve(folders.size());
    for (const updater::folder_to_rename& folder : folders)
        lines.push_back({folder.current, folder.next});
    notification question = companion_notification(question_text(lines));
    question.actions = {{std::string(rename_action), rename_label()},
                        {std::string(keep_action), keep_label()}};
    // Shown until answered: the companion's own bound takes it away.
    question.timeout_ms = 0;
    question.hints.push_back({"resident", true});
    return question;
}

}  // namespace companion
