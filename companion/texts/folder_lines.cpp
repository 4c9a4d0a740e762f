// SPDX-License-Identifier: MIT
#include "texts/folder_lines.h"

#include <libintl.h>

#include <clocale>

#include "texts/text_domain.h"

namespace companion {

std::string rename_line(const folder_rename& folder) {
    /* TRANSLATORS: stands between a folder's current name and its new name in a list of
       folders to rename; a language written from right to left may point the other way. */
    return folder.current + dcgettext(text_domain, " → ", LC_MESSAGES) + folder.next;
}

}  // namespace companion
