// SPDX-License-Identifier: MIT
#pragma once
// --rename: the folders of the defaults that carry a name of another language are renamed to
// this language's names, everything in them included, and the entries follow them.

#include <vector>

#include "steps/list_target.h"
#include "steps/rename_report.h"
#include "steps/run_state.h"
#include "support/folder_move.h"

namespace updater {

struct rename_outcome {
    int status = 0;  // 1 when a folder that should have moved stays
    // A journal is on disk: once the list and the locale file are written, it goes.
    bool journal_pending = false;
    // What a preview counts as moved, for reconciliation to see the folders where they would be.
    std::vector<folder_move> previewed;
    rename_report report;  // what moved and what stayed, for the run to say
};

// Runs before reconciliation in every run that may write the list, holding its lock unless the
// run previews: finishes a journal that a killed run left, then, for --rename, moves the
// folders. It says nothing: the outcome's report has what it did.
rename_outcome finish_journal_and_rename(run_state& run, const list_target& target);

// The folders --rename would move from names of another language, while the locale file does
// not record the session's locale as the one they are named for. None with --force, for a
// --set, or in a session whose locale is not installed.
std::vector<folder_move> folders_hinted_at(run_state& run, const list_target& target);

// Says once, for a login, that --rename would move the folders above.
void hint_at_renaming(run_state& run, const list_target& target);

}  // namespace updater
