// SPDX-License-Identifier: MIT
#pragma once
// --rename: the folders of the defaults that carry a name of another language are renamed to
// this language's names, everything in them included, and the entries follow them.

#include <vector>

#include "steps/list_target.h"
#include "steps/run_state.h"
#include "support/folder_move.h"

namespace updater {

struct rename_outcome {
    int status = 0;  // 1 when a folder that should have moved stays
    // A journal is on disk: once the list and the locale file are written, it goes.
    bool journal_pending = false;
    // What a preview counts as moved, for reconciliation to see the folders where they would be.
    std::vector<folder_move> previewed;
};

// Runs before reconciliation in every run that may write the list, holding its lock unless the
// run previews: finishes a journal that a killed run left, then, for --rename, moves the
// folders; a plain login only hears once that --rename would move some.
rename_outcome finish_journal_and_rename(run_state& run, const list_target& target);

// What a login with nothing to write and no journal beside the list does of the above: says
// once that --rename would move folders named in another language. Nothing with --force, or
// for a --set.
void hint_at_renaming(run_state& run, const list_target& target);

}  // namespace updater
