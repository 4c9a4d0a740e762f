// SPDX-License-Identifier: MIT
#include "texts/question_texts.h"

#include <libintl.h>

#include <clocale>

#include "texts/text_domain.h"

namespace companion {

notification_text question_text(std::span<const folder_rename> folders) {
    const unsigned long count = folders.size();
    notification_text text;
    /* TRANSLATORS: the title of the notification that offers to rename the folders; "another
       language" is another than the one the user's session is in now. */
    text.summary = dngettext(text_domain, "A folder has a name of another language",
                             "Folders have names of another language", count);
    text.body = dngettext(text_domain,
                          /* TRANSLATORS: the notification's text goes on with one line a
                             folder, its current name and its new one. */
                          "This folder can take its name in your language, with everything in it:",
                          "These folders can take their names in your language, with everything "
                          "in them:",
                          count);
    for (const folder_rename& folder : folders)
        text.body.append("\n").append(rename_line(folder));
    return text;
}

std::string rename_label() {
    /* TRANSLATORS: a button of the notification: the folders take their new names. */
    return dcgettext(text_domain, "Rename folders", LC_MESSAGES);
}

std::string keep_label() {
    /* TRANSLATORS: a button of the notification: the folders keep their names, and the
       question is not asked again for this language. */
    return dcgettext(text_domain, "Keep names", LC_MESSAGES);
}

}  // namespace companion
