// SPDX-License-Identifier: MIT
#pragma once
// homeplaces.locale: the message locale that the directory names were made for.

#include <string_view>

#include "steps/run_state.h"
#include "support/list_lock.h"

namespace updater {

// The locale name without its character set and anything after it.
std::string_view locale_file_text(std::string_view locale_name);

// Whether the file, read where it is written, records the message locale the run has now,
// and LANGUAGE names no other language or is recorded with it, so that the folders' names are
// this locale's, or the user chose to keep them for it.
bool locale_file_records_current(std::string_view home);

// What the file holds: the message locale, and with `with_language` LANGUAGE on a line of its
// own, where LANGUAGE may choose other names than the locale does.
enum class locale_record { locale_only, with_language };

// Replaces the file as the list is replaced, under the list's `lock`; a failure is reported
// and changes nothing else. True when it was written.
[[nodiscard]] bool write_locale_file(const run_state& run, const list_lock& lock,
                                     locale_record record = locale_record::locale_only);

}  // namespace updater
