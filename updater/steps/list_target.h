// SPDX-License-Identifier: MIT
#pragma once
// Which file a run reads its list from and which it writes, resolved once and, for the list,
// looked at again under the lock, so that a link moved meanwhile cannot make it write one
// file's lines into another.

#include <optional>

#include "steps/run_state.h"
#include "support/list_lock.h"
#include "support/resolved_target.h"

namespace updater {

struct list_target {
    resolved_target list;  // the per-user list at the end of its links
    // A dummy target that is not the list itself: written without the lock.
    std::optional<resolved_target> dummy;
    list_lock lock;

    const resolved_target& written() const { return dummy ? *dummy : list; }
};

// Resolves the list and the dummy target and, unless the run only previews, takes the
// list's lock. A run that could not save the list there ends here, having changed nothing.
list_target settle_list_target(const run_state& run);

// The list as it stands, resolved without the lock and without making its directory, for a
// plain run to decide whether it writes at all; nothing when the list could not be saved
// there, which settle_list_target reports.
std::optional<list_target> look_at_list_target(const run_state& run);

// Appends the assignments of the target's list; a missing list adds nothing. A list that
// cannot be read whole ends the run, but for a preview, which shows what was read.
void read_list_of(run_state& run, const list_target& target);

}  // namespace updater
