// SPDX-License-Identifier: MIT
#include "locale_file.h"

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

#include "configuration_search.h"
#include "list_replacement.h"
#include "regular_file.h"

namespace updater {

std::string_view locale_file_text(std::string_view locale_name) {
    return locale_name.substr(0, locale_name.find('.'));
}

void write_locale_file(run_state& run) {
    // Written in place, so only through links and into a file that are the running user's.
    std::optional<end_of_links> end = follow_links(config_home_file(run, "homeplaces.locale"));
    std::FILE* file = end && end->writable ? open_regular_for_writing(end->path, false) : nullptr;
    if (file == nullptr) {
        std::fputs("Can't save homeplaces.locale\n", stderr);
        return;
    }
    const char* name = std::setlocale(LC_MESSAGES, nullptr);
    std::string_view text = locale_file_text(name != nullptr ? name : "");
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // A lost write is reported like a file that could not be opened.
    if (std::fclose(file) != 0 || !written)
        std::fputs("Can't save homeplaces.locale\n", stderr);
}

}  // namespace updater
