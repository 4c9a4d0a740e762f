// SPDX-License-Identifier: MIT
#pragma once
// The system's text for an error number in English, whatever the user's locale: the updater's
// messages are English throughout, and a reason meant for a person in their language is handed
// on as the number itself.

#include <string>

namespace updater {

std::string error_text(int error);

}  // namespace updater
