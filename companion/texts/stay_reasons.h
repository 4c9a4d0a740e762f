// SPDX-License-Identifier: MIT
#pragma once
// Why a folder kept its name when the folders were renamed: each reason a rename gives, in the
// user's language.

#include <string>

#include "steps/rename_report.h"

namespace companion {

// The reasons are the updater's, which gives them as it renames.
using updater::stay_reason;

// `error` is the errno of a system_error, 0 when it is not known.
std::string stay_reason_text(stay_reason reason, int error = 0);

}  // namespace companion
