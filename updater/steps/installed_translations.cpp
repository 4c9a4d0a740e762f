// SPDX-License-Identifier: MIT
#include "steps/installed_translations.h"

#include <dirent.h>
#include <fcntl.h>
#include <libintl.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "steps/name_localisation.h"
#include "support/file_descriptor.h"

// The catalogue counter of the C library's gettext: raised, it makes cached lookups stale, as
// a change of LANGUAGE needs.
extern "C" int _nl_msg_cat_cntr;  // NOLINT(readability-identifier-naming)

namespace updater {

namespace {

std::optional<std::string> copy_of(const char* text) {
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

void add_once(text_list& names, std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
}

void add_forms(const run_state& run, text_list& names, std::string name) {
    add_once(names, in_filename_encoding(run.name_converter, name));
    add_once(names, std::move(name));
}

// Whether the message locale is one under which gettext reads no catalogue at all.
bool is_untranslating(std::string_view locale) {
    return locale == "C" || locale == "POSIX";
}

}  // namespace

text_list installed_languages() {
    const char* domain = textdomain(nullptr);
    const char* base = bindtextdomain(domain, nullptr);
    text_list languages;
    if (base == nullptr)
        return languages;
    file_descriptor directory(open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.is_open())
        return languages;
    DIR* listing = fdopendir(directory.number);
    if (listing == nullptr)
        return languages;
    directory.release();
    const std::string catalogue = join_text("/LC_MESSAGES/", domain, ".mo");
    while (const dirent* entry = readdir(listing)) {
        std::string_view language = entry->d_name;
        if (language.starts_with('.'))
            continue;
        struct stat status {};
        if (fstatat(dirfd(listing), join_text(language, catalogue).c_str(), &status, 0) == 0 &&
            S_ISREG(status.st_mode))
            languages.emplace_back(language);
    }
    closedir(listing);
    std::sort(languages.begin(), languages.end());
    return languages;
}

std::vector<text_list> names_in_every_language(const run_state& run,
                                               std::span<const std::string_view> default_paths) {
    std::vector<text_list> names(default_paths.size());
    for (std::size_t i = 0; i < default_paths.size(); ++i)
        add_forms(run, names[i], std::string(default_paths[i]));
    const text_list languages = installed_languages();
    if (languages.empty())
        return names;
    // The message functions take the language from LANGUAGE, except under the C locale: each
    // language is looked up through them, and both are put back afterwards.
    const std::optional<std::string> language_before = copy_of(std::getenv("LANGUAGE"));
    const std::string messages_before = std::setlocale(LC_MESSAGES, nullptr);
    if (is_untranslating(messages_before) && std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr)
        return names;
    for (const std::string& language : languages) {
        setenv("LANGUAGE", language.c_str(), 1);
        ++_nl_msg_cat_cntr;
        for (std::size_t i = 0; i < default_paths.size(); ++i)
            add_forms(run, names[i], translate_components(default_paths[i]));
    }
    if (language_before)
        setenv("LANGUAGE", language_before->c_str(), 1);
    else
        unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, messages_before.c_str());
    ++_nl_msg_cat_cntr;
    return names;
}

}  // namespace updater
