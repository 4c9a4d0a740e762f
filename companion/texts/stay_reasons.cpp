// SPDX-License-Identifier: MIT
#include "texts/stay_reasons.h"

#include <libintl.h>

#include <clocale>
#include <cstring>

#include "texts/text_domain.h"

namespace companion {

namespace {

const char* message_of(stay_reason reason) {
    switch (reason) {
        case stay_reason::other_owner:
            /* TRANSLATORS: why a folder was not renamed; "it" is the folder. */
            return dcgettext(text_domain, "it belongs to another user", LC_MESSAGES);
        case stay_reason::new_place_inside:
            /* TRANSLATORS: why a folder was not renamed: its new name would put it inside
               itself. */
            return dcgettext(text_domain, "its new place lies inside it", LC_MESSAGES);
        case stay_reason::new_name_not_folder:
            /* TRANSLATORS: why a folder was not renamed: a file has the new name. */
            return dcgettext(text_domain, "something that is not a folder has the new name",
                             LC_MESSAGES);
        case stay_reason::new_name_not_empty:
            /* TRANSLATORS: why a folder was not renamed. */
            return dcgettext(text_domain, "a folder by the new name exists and is not empty",
                             LC_MESSAGES);
        case stay_reason::other_file_system:
            /* TRANSLATORS: why a folder was not renamed: a rename cannot move it to another
               disk. */
            return dcgettext(text_domain, "its new place is on another file system", LC_MESSAGES);
        case stay_reason::new_name_in_use:
            return dcgettext(text_domain,
                             /* TRANSLATORS: why a folder was not renamed: the folder by the new
                                name is already the one in use, so the user moves the old
                                folder's files into it. */
                             "the folder by the new name is in use already; move what it holds "
                             "by hand",
                             LC_MESSAGES);
        case stay_reason::reached_through_link:
            return dcgettext(text_domain,
                             /* TRANSLATORS: why a folder's place in the list of folders stays
                                as it was: the list reaches the folder through a symbolic
                                link. */
                             "the list reaches it through a link, which still names the old "
                             "folder",
                             LC_MESSAGES);
        case stay_reason::renames_not_recorded:
            return dcgettext(text_domain,
                             /* TRANSLATORS: why no folder was renamed: the record that lets an
                                interrupted rename be finished could not be written. */
                             "the renames could not be recorded, so no folder was renamed",
                             LC_MESSAGES);
        // A default's folder that holds the list's own place is rare enough to go without a
        // text of its own.
        case stay_reason::holds_list:
        case stay_reason::holds_configuration:
        case stay_reason::system_error:
            break;
    }
    /* TRANSLATORS: why a folder was not renamed, when the system gave no reason. */
    return dcgettext(text_domain, "it could not be renamed", LC_MESSAGES);
}

}  // namespace

std::string stay_reason_text(stay_reason reason, int error) {
    // The C library's own text, in its own catalogue of the user's language.
    if (reason == stay_reason::system_error && error != 0)
        return std::strerror(error);
    return message_of(reason);
}

}  // namespace companion
