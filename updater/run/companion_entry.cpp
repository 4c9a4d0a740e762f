// SPDX-License-Identifier: MIT
#include "run/companion_entry.h"

#include <optional>
#include <utility>

#include "run/run_sequence.h"
#include "steps/configuration_search.h"
#include "steps/defaults_file.h"
#include "steps/folder_renaming.h"
#include "steps/list_target.h"
#include "steps/locale_file.h"
#include "steps/name_localisation.h"
#include "steps/rename_journal.h"
#include "steps/settings_file.h"
#include "support/folder_move.h"
#include "support/home_relative_path.h"

namespace updater {

namespace {

// A run of a login's kind, up to its defaults; false when a login would stop before them, or
// would have nothing to ask in a session without its locale. Nothing is said: the login's own
// run has said it.
bool prepare_run(run_state& run, bool locale_installed, list_target& seen) {
    std::optional<std::string> home = find_home_directory();
    if (!home || !locale_installed)
        return false;
    run.home = std::move(*home);
    run.locale_installed = locale_installed;
    seen = look_at_list_target(run);
    if (refuse_shared_place(seen))
        return false;
    read_settings(run);
    if (run.encoding_name && open_name_converter(run))
        return false;
    return run.settings_enabled && !read_defaults_file(run);
}

}  // namespace

std::vector<folder_to_rename> folders_to_ask_about(bool locale_installed) {
    std::vector<folder_to_rename> folders;
    run_state run;
    list_target seen;
    // A journal beside the list is a rename that was cut short: the next login finishes it.
    if (!prepare_run(run, locale_installed, seen) || rename_journal_lies_beside(seen) ||
        read_list_of(run, seen))
        return folders;
    const std::string home = normal_form(run.home);
    for (const folder_move& move : folders_hinted_at(run, seen))
        folders.push_back({move.name, home_relative_path(home, move.old_path),
                           home_relative_path(home, move.new_path)});
    return folders;
}

rename_answer rename_for_companion(bool locale_installed) {
    rename_answer answer;
    run_state run;
    std::optional<std::string> home = find_home_directory();
    if (!home) {
        answer.status = 1;
        return answer;
    }
    run.home = std::move(*home);
    run.locale_installed = locale_installed;
    run.options.rename_mode = true;
    answer.status = run_steps(run, &answer.report);
    return answer;
}

keep_outcome keep_for_companion(bool locale_installed) {
    run_state run;
    list_target seen;
    if (!prepare_run(run, locale_installed, seen))
        return keep_outcome::failed;
    list_target target;
    if (settle_list_target(run, target) || read_list_of(run, target))
        return keep_outcome::failed;
    // Another run may have renamed the folders, or recorded an answer, while the user was asked.
    if (folders_hinted_at(run, target).empty())
        return keep_outcome::nothing_asked;
    return write_locale_file(run, target.lock, locale_record::with_language)
               ? keep_outcome::recorded
               : keep_outcome::failed;
}

}  // namespace updater
