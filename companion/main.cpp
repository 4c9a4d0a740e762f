// SPDX-License-Identifier: MIT
// Entry of xdg-homeplaces-ask, once per graphical session after the updater: asks the user whose
// folders have names of another language whether to rename them, and does as answered. Whatever
// happens it ends with 0, so that it never fails a login; a question left unanswered is asked
// at the next one.
#include <vector>

#include "answers/question_notification.h"
#include "answers/result_notification.h"
#include "bus/companion_session.h"
#include "bus/notification_service.h"
#include "bus/question.h"
#include "run/companion_entry.h"
#include "run/run_sequence.h"
#include "support/memory_refusal.h"
#include "support/standard_descriptors.h"

#ifndef BRINDLE_LOCALE_DIR
#define BRINDLE_LOCALE_DIR "/usr/share/locale"
#endif

int main() {
    updater::open_closed_standard_descriptors(updater::closed_output::discards);
    updater::end_runs_on_refused_memory();
    const bool locale_installed = updater::start_up(BRINDLE_LOCALE_DIR);
    // Taken before anything is looked at, so that a second start of the session does nothing.
    companion::companion_session session = companion::start_companion_session();
    if (session.state != companion::session_state::ready)
        return 0;
    const std::vector<updater::folder_to_rename> folders =
        updater::folders_to_ask_about(locale_installed);
    if (folders.empty())
        return 0;
    // No lock is held while the user is asked.
    const companion::question_result answer =
        companion::ask(session.bus, companion::question_notification(folders));
    if (answer.outcome != companion::question_outcome::answered)
        return 0;
    if (answer.action == companion::keep_action) {
        static_cast<void>(updater::keep_for_companion(locale_installed));
    } else if (answer.action == companion::rename_action) {
        const updater::rename_answer renamed = updater::rename_for_companion(locale_installed);
        const companion::notification_service service =
            companion::find_notification_service(session.bus);
        if (companion::has_result(renamed))
            static_cast<void>(companion::show_notification(
                session.bus, service, companion::result_notification(renamed, folders)));
    }
    return 0;
}
