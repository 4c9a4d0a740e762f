// SPDX-License-Identifier: MIT
#include "answers/result_notification.h"

#include <vector>

#include "answers/question_notification.h"
#include "texts/result_texts.h"

namespace companion {

namespace {

folder_rename rename_of(const updater::folder_result& folder) {
    return {folder.old_path, folder.new_path};
}

}  // namespace

bool has_result(const updater::rename_answer& renamed) {
    return !renamed.report.folders.empty() || renamed.status != 0;
}

notification result_notification(const updater::rename_answer& renamed,
                                 std::span<const updater::folder_to_rename> asked) {
    using updater::folder_fate;
    std::vector<folder_rename> moved;
    std::vector<folder_stay> stayed;
    for (const updater::folder_result& folder : renamed.report.folders) {
        if (folder.fate == folder_fate::renamed || folder.fate == folder_fate::adopted)
            moved.push_back(rename_of(folder));
        else
            stayed.push_back({rename_of(folder), folder.reason, folder.error});
    }
    // Such as a run that found the list locked for long.
    if (renamed.report.folders.empty()) {
        const updater::stay_reason reason = renamed.report.not_recorded
                                                ? updater::stay_reason::renames_not_recorded
                                                : updater::stay_reason::system_error;
        for (const updater::folder_to_rename& folder : asked)
            stayed.push_back({{folder.current, folder.next}, reason, 0});
    }
    return companion_notification(result_text(moved, stayed));
}

}  // namespace companion
