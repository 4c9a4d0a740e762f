// SPDX-License-Identifier: MIT
#pragma once
// What the session companion asks of the updater: whether there is a question for the user,
// and carrying out either answer. Each call makes its own run over the user's files.

#include <string>
#include <vector>

#include "steps/rename_report.h"

namespace updater {

// A folder the question names, its paths as the list stores them.
struct folder_to_rename {
    std::string name;  // the default's
    std::string current;
    std::string next;  // its name in the session's language
};

// Without the lock, writing nothing: the folders that carry names of another language while the
// user has not answered for this language, just when a login hints at them. None when the
// session's locale is not installed, or anything keeps a run from reading what it needs.
std::vector<folder_to_rename> folders_to_ask_about(bool locale_installed);

struct rename_answer {
    int status = 0;  // as --rename's
    rename_report report;
};

// What --rename does, under the list's lock, deciding afresh what moves; its lines are the
// run's own, in English.
[[nodiscard]] rename_answer rename_for_companion(bool locale_installed);

enum class keep_outcome {
    recorded,       // no login asks again for this language
    nothing_asked,  // under the lock, there was no longer anything to ask
    failed,         // the record could not be written, or no run could be made
};

// Records, under the list's lock, that the folders keep their names for the session's language.
[[nodiscard]] keep_outcome keep_for_companion(bool locale_installed);

}  // namespace updater
