// SPDX-License-Identifier: MIT
#include "steps/locale_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "steps/configuration_search.h"
#include "support/list_replacement.h"
#include "support/regular_file.h"
#include "support/resolved_target.h"
#include "support/text_utilities.h"

namespace updater {

std::string_view locale_file_text(std::string_view locale_name) {
    return locale_name.substr(0, locale_name.find('.'));
}

namespace {

// Readable by others, as a file made by a plain open would be under the umask.
constexpr mode_t fresh_locale_file_mode = 0666;

std::string_view current_locale_text() {
    const char* name = std::setlocale(LC_MESSAGES, nullptr);
    return locale_file_text(name != nullptr ? name : "");
}

resolved_target locale_file_place(std::string_view home) {
    return resolve_target(config_home_file(home, "homeplaces.locale"),
                          missing_directory::stays_missing);
}

// Whether one of LANGUAGE's languages is the message locale's own or the language alone of it,
// such as de_DE or de for de_DE: gettext looks into those catalogues for the locale anyway.
bool is_form_of(std::string_view language, std::string_view locale) {
    language = locale_file_text(language);
    return locale.starts_with(language) &&
           (locale.size() == language.size() || locale[language.size()] == '_' ||
            locale[language.size()] == '@');
}

// Whether LANGUAGE, which gettext reads before the message locale, may choose a name the
// message locale does not.
bool language_may_choose_other_names(const char* language_variable, std::string_view locale) {
    const text_list languages = split_colon_list(language_variable);
    return std::any_of(languages.begin(), languages.end(), [locale](const std::string& language) {
        return !language.empty() && !is_form_of(language, locale);
    });
}

// The record's line of LANGUAGE, when it may choose other names than the locale; else empty.
std::string language_line(std::string_view locale) {
    const char* language = std::getenv("LANGUAGE");
    if (language == nullptr || !language_may_choose_other_names(language, locale))
        return {};
    return join_text("\nLANGUAGE=", language);
}

}  // namespace

bool locale_file_records_current(std::string_view home) {
    const std::string_view current = current_locale_text();
    const std::string language = language_line(current);
    const resolved_target place = locale_file_place(home);
    if (!place.resolved() || !place.exists)
        return false;
    file_descriptor file = open_regular_for_reading_at(place.directory.number, place.name);
    struct stat status {};
    // Whose the record is, asked of the file that is read: another user's says nothing.
    if (!file.is_open() || fstat(file.number, &status) != 0 || !has_trusted_owner(status))
        return false;
    // A locale name is short: a longer file is no record of one.
    char text[256];
    ssize_t got = read(file.number, text, sizeof text);
    if (got < 0 || static_cast<std::size_t>(got) >= sizeof text)
        return false;
    const std::string_view recorded(text, static_cast<std::size_t>(got));
    // A record of the locale alone says nothing of the names LANGUAGE chooses.
    return recorded == join_text(current, language);
}

bool write_locale_file(const run_state& run, const list_lock& lock, locale_record record) {
    std::string text(current_locale_text());
    if (record == locale_record::with_language)
        text += language_line(text);
    const resolved_target target = locale_file_place(run.home);
    bool saved = replace_file(target, fresh_locale_file_mode, lock, [&text](std::FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
    if (!saved)
        std::fputs("Can't save homeplaces.locale\n", stderr);
    return saved;
}

}  // namespace updater
