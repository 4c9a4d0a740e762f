// SPDX-License-Identifier: MIT
#include "texts/result_texts.h"

#include <libintl.h>

#include <clocale>

#include "texts/text_domain.h"

namespace companion {

namespace {

void append_line(std::string& body, const std::string& line) {
    if (!body.empty())
        body += '\n';
    body += line;
}

}  // namespace

notification_text result_text(std::span<const folder_rename> moved,
                              std::span<const folder_stay> stayed) {
    notification_text text;
    if (stayed.empty())
        /* TRANSLATORS: the title of the notification after every folder was renamed. */
        text.summary = dngettext(text_domain, "Folder renamed", "Folders renamed", moved.size());
    else
        /* TRANSLATORS: the title of the notification after a rename in which folders kept
           their names; the count is of those. */
        text.summary = dngettext(text_domain, "A folder was not renamed",
                                 "Some folders were not renamed", stayed.size());
    // Headings only where both kinds of line are there to tell apart.
    const bool headed = !moved.empty() && !stayed.empty();
    if (headed)
        /* TRANSLATORS: heading of the lines of the folders that took their new names. */
        append_line(text.body, dcgettext(text_domain, "Renamed:", LC_MESSAGES));
    for (const folder_rename& folder : moved)
        append_line(text.body, rename_line(folder));
    if (headed)
        /* TRANSLATORS: heading of the lines of the folders that kept their names. */
        append_line(text.body, dcgettext(text_domain, "Not renamed:", LC_MESSAGES));
    /* TRANSLATORS: stands between a folder that kept its name and the reason why. */
    const std::string before_reason = dcgettext(text_domain, ": ", LC_MESSAGES);
    for (const folder_stay& stay : stayed)
        append_line(text.body, rename_line(stay.folder) + before_reason +
                                   stay_reason_text(stay.reason, stay.error));
    return text;
}

}  // namespace companion
