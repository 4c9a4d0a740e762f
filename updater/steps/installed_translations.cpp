// SPDX-License-Identifier: MIT
#include "steps/installed_translations.h"

#include <dirent.h>
#include <fcntl.h>
#include <libintl.h>

#include <algorithm>
#include <optional>
#include <string>

#include "steps/name_localisation.h"
#include "support/file_descriptor.h"
#include "support/message_catalogue.h"
#include "support/regular_file.h"

namespace updater {

namespace {

struct installed_catalogue {
    std::string language;
    message_catalogue catalogue;
};

void add_once(text_list& names, std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
}

void add_forms(const run_state& run, text_list& names, std::string name) {
    add_once(names, in_filename_encoding(run.name_converter, name));
    add_once(names, std::move(name));
}

// The catalogues of the text domain in the catalogue directory it is bound to, by language,
// sorted. The files are read as they stand, so neither the locale nor whether a language's
// locale exists on the machine matters; one that does not read as a catalogue is passed over.
std::vector<installed_catalogue> read_installed_catalogues() {
    const char* domain = textdomain(nullptr);
    const char* base = bindtextdomain(domain, nullptr);
    std::vector<installed_catalogue> catalogues;
    if (base == nullptr)
        return catalogues;
    file_descriptor directory(open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.is_open())
        return catalogues;
    DIR* listing = fdopendir(directory.number);
    if (listing == nullptr)
        return catalogues;
    directory.release();
    const std::string catalogue_path = join_text("/LC_MESSAGES/", domain, ".mo");
    while (const dirent* entry = readdir(listing)) {
        const std::string_view language = entry->d_name;
        if (language.starts_with('.'))
            continue;
        // Through links, as the message functions go.
        const file_descriptor file =
            open_regular_for_reading_at(dirfd(listing), join_text(language, catalogue_path), true);
        if (!file.is_open())
            continue;
        if (std::optional<message_catalogue> read = read_message_catalogue(file.number))
            catalogues.push_back({std::string(language), std::move(*read)});
    }
    closedir(listing);
    std::sort(catalogues.begin(), catalogues.end(),
              [](const installed_catalogue& one, const installed_catalogue& other) {
                  return one.language < other.language;
              });
    return catalogues;
}

// The language names a lookup in `language` tries, its own first: for a message its catalogue
// lacks, the message functions go on to the names without its modifier, territory or character
// set, in this order, as pt_BR to pt and sr@latin to sr.
text_list fallbacks_of(std::string_view language) {
    const std::size_t at = std::min(language.find('@'), language.size());
    const std::string_view modifier = language.substr(at);
    language = language.substr(0, at);
    const std::size_t dot = std::min(language.find('.'), language.size());
    const std::string_view codeset = language.substr(dot);
    language = language.substr(0, dot);
    const std::size_t underscore = std::min(language.find('_'), language.size());
    const std::string_view territory = language.substr(underscore);
    language = language.substr(0, underscore);
    text_list names;
    // Bit 4 keeps the modifier, bit 2 the territory, bit 1 the character set.
    for (int kept = 7; kept >= 0; --kept) {
        if (((kept & 4) != 0 && modifier.empty()) || ((kept & 2) != 0 && territory.empty()) ||
            ((kept & 1) != 0 && codeset.empty()))
            continue;
        names.push_back(join_text(language, (kept & 2) != 0 ? territory : "",
                                  (kept & 1) != 0 ? codeset : "", (kept & 4) != 0 ? modifier : ""));
    }
    return names;
}

const message_catalogue* catalogue_of(const std::vector<installed_catalogue>& catalogues,
                                      std::string_view language) {
    const auto found = std::lower_bound(
        catalogues.begin(), catalogues.end(), language,
        [](const installed_catalogue& one, std::string_view name) { return one.language < name; });
    if (found == catalogues.end() || found->language != language)
        return nullptr;
    return &found->catalogue;
}

}  // namespace

std::vector<text_list> names_in_every_language(const run_state& run,
                                               std::span<const std::string_view> default_paths) {
    std::vector<text_list> names(default_paths.size());
    for (std::size_t i = 0; i < default_paths.size(); ++i)
        add_forms(run, names[i], std::string(default_paths[i]));
    const std::vector<installed_catalogue> catalogues = read_installed_catalogues();
    for (const installed_catalogue& installed : catalogues) {
        std::vector<const message_catalogue*> chain;
        for (const std::string& language : fallbacks_of(installed.language)) {
            if (const message_catalogue* found = catalogue_of(catalogues, language))
                chain.push_back(found);
        }
        const auto translate = [&chain](const std::string& component) -> std::string_view {
            for (const message_catalogue* catalogue : chain) {
                // No folder has an empty name: such a translation counts as none.
                const std::optional<std::string_view> found =
                    find_translation(*catalogue, component);
                if (found && !found->empty())
                    return *found;
            }
            return component;
        };
        for (std::size_t i = 0; i < default_paths.size(); ++i)
            add_forms(run, names[i], translate_components(default_paths[i], translate));
    }
    return names;
}

}  // namespace updater
