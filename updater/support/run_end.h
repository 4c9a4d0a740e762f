// SPDX-License-Identifier: MIT
#pragma once
// Why a run stops before its end. Steps and the helpers below them hand one back; the run's
// sequence says it and ends the run, so that every way a run can end is seen in one place.

#include <optional>
#include <string>

namespace updater {

enum class end_reason {
    no_home,                  // no password entry and no HOME
    unknown_encoding,         // `subject`: a filename encoding the converter does not know
    shared_configuration,     // `subject`: why the list's place is open to other users
    list_not_read,            // `error`: why the list could not be read whole
    list_not_saved,           // `subject`: why not, when the system's error does not say
    list_directory_not_made,  // the list's directory is missing and could not be made
    lock_not_opened,          // `subject`: the lock file; `error`: why
    lock_of_another_user,     // `subject`: the lock file
    list_busy,                // another run held the lock until the run stopped waiting
    no_defaults,              // no copy of the defaults file anywhere
    defaults_not_read,        // `subject`: the first copy, which could not be read
};

struct run_end {
    end_reason reason;
    std::string subject = {};
    int error = 0;
};

// Nothing when the step went through.
using step_result = std::optional<run_end>;

}  // namespace updater
