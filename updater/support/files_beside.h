// SPDX-License-Identifier: MIT
#pragma once
// The files a run keeps beside a file of the user's: the lock, the temporaries a replacement
// writes, the journal of renamed folders. All lie in the directory that file was resolved to,
// under the names given here, so that every run finds them where every other run puts them.

#include <string>
#include <string_view>

#include "support/resolved_target.h"

namespace updater {

// The folders a --rename moves, beside the list.
inline constexpr std::string_view rename_journal_name = "homeplaces.renames";

// ".NAME.lock": the lock that guards the replacement of NAME.
std::string lock_name_for(std::string_view name);

// ".NAME.tmp-" and `unique`: a temporary that becomes NAME in one rename.
std::string temporary_name_for(std::string_view name, std::string_view unique);

// Whether `entry` is a temporary of NAME whose `unique` part has `unique_length` characters
// that `is_unique` accepts: a form no person would choose for a file.
bool is_temporary_name_for(std::string_view entry, std::string_view name, std::size_t unique_length,
                           bool (*is_unique)(char));

// The file `name` in the directory `file` was resolved to, looked at without following a link;
// unresolved when `file` is.
[[nodiscard]] resolved_target resolve_beside(const resolved_target& file, std::string_view name);

}  // namespace updater
