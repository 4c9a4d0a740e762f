// SPDX-License-Identifier: MIT
#include "support/error_text.h"

#include <locale.h>

#include <cstring>

namespace updater {

std::string error_text(int error) {
    // The C locale, made afresh: strerror follows LC_MESSAGES, which start-up took from the
    // environment.
    locale_t untranslated = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (untranslated == static_cast<locale_t>(nullptr))
        return "error " + std::to_string(error);
    std::string text = strerror_l(error, untranslated);
    freelocale(untranslated);
    return text;
}

}  // namespace updater
