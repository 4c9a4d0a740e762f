// SPDX-License-Identifier: MIT
#pragma once
// Which file a run reads its list from and which it writes, resolved once and, for the list,
// looked at again under the lock, so that a link moved meanwhile cannot make it write one
// file's lines into another.

#include <optional>

#include "steps/run_state.h"
#include "support/list_lock.h"
#include "support/resolved_target.h"
#include "support/run_end.h"

namespace updater {

struct list_target {
    resolved_target list;  // the per-user list at the end of its links
    // A dummy target that is not the list itself: written without the lock.
    std::optional<resolved_target> dummy;
    list_lock lock;

    const resolved_target& written() const { return dummy ? *dummy : list; }
};

// Resolves the list and the dummy target into `target` and, unless the run only previews,
// takes the list's lock. Gives back why a run that could not save the list there ends, having
// changed nothing.
[[nodiscard]] step_result settle_list_target(const run_state& run, list_target& target);

// The list as it stands, resolved without the lock and without making its directory: the one
// walk of a login that writes nothing.
list_target look_at_list_target(const run_state& run);

// Why a run ends, having read nothing, when the user's configuration lies where other users
// can write: their files beside the list would be taken for the user's.
[[nodiscard]] step_result refuse_shared_place(const list_target& target);

// Whether a list looked at without the lock may decide a run that writes nothing: it exists,
// and a run that wrote it would replace it there.
bool may_be_left_unlocked(const list_target& target);

// Appends the assignments of the target's list; a missing list adds nothing. Gives back why
// the run ends when the list cannot be read whole, but for a preview, which shows what was
// read.
[[nodiscard]] step_result read_list_of(run_state& run, const list_target& target);

}  // namespace updater
