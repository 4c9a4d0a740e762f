// SPDX-License-Identifier: MIT
#include "steps/locale_file.h"

#include <clocale>
#include <cstdio>
#include <string>

#include "steps/configuration_search.h"
#include "support/list_replacement.h"
#include "support/resolved_target.h"

namespace updater {

namespace {

// Readable by others, as a file made by a plain open would be under the umask.
constexpr mode_t fresh_locale_file_mode = 0666;

}  // namespace

std::string_view locale_file_text(std::string_view locale_name) {
    return locale_name.substr(0, locale_name.find('.'));
}

void write_locale_file(const run_state& run, const list_lock& lock) {
    const char* name = std::setlocale(LC_MESSAGES, nullptr);
    const std::string_view text = locale_file_text(name != nullptr ? name : "");
    resolved_target target = resolve_target(config_home_file(run.home, "homeplaces.locale"),
                                            missing_directory::stays_missing);
    bool saved = replace_file(target, fresh_locale_file_mode, lock, [text](std::FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
    if (!saved)
        std::fputs("Can't save homeplaces.locale\n", stderr);
}

}  // namespace updater
