// SPDX-License-Identifier: MIT
#include "run/run_end_message.h"

#include <cstdio>

#include "support/error_text.h"
#include "support/text_utilities.h"

namespace updater {

std::string run_end_message(const run_end& end) {
    switch (end.reason) {
        case end_reason::no_home:
            return "Can't find the home directory: no password entry and no HOME\n";
        case end_reason::unknown_encoding:
            return join_text("Can't convert from UTF-8 to ", end.subject, "\n");
        case end_reason::shared_configuration:
            return join_text("Can't use homeplaces.dirs: ", end.subject, "\n");
        case end_reason::list_not_read:
            return join_text("Can't read homeplaces.dirs: ", error_text(end.error), "\n");
        case end_reason::list_not_saved:
            if (end.subject.empty())
                return "Can't save homeplaces.dirs\n";
            return join_text("Can't save homeplaces.dirs: ", end.subject, "\n");
        case end_reason::list_directory_not_made:
            return "Can't save homeplaces.dirs, failed to create directory\n";
        case end_reason::lock_not_opened:
            return join_text("Can't open the lock file ", end.subject, ": ", error_text(end.error),
                             "\n");
        case end_reason::lock_of_another_user:
            return join_text("Can't open the lock file ", end.subject,
                             ": it belongs to another user\n");
        case end_reason::list_busy:
            return "Another run holds homeplaces.dirs; nothing changed\n";
        case end_reason::no_defaults:
            return "No default user directories\n";
        case end_reason::defaults_not_read:
            return join_text("Can't open ", end.subject, "\n");
    }
    return {};
}

int say_run_end(const run_end& end, std::string_view prefix) {
    std::fprintf(stderr, "%.*s%s", static_cast<int>(prefix.size()), prefix.data(),
                 run_end_message(end).c_str());
    return 1;
}

}  // namespace updater
