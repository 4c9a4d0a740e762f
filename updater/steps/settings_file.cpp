// SPDX-License-Identifier: MIT
#include "steps/settings_file.h"

#include <langinfo.h>

#include <string>

#include "steps/configuration_search.h"
#include "support/line_reader.h"
#include "support/regular_file.h"
#include "support/text_utilities.h"

namespace updater {

namespace {

constexpr std::string_view enabled_key = "enabled=";
constexpr std::string_view encoding_key = "filename_encoding=";

void set_encoding(run_state& run, std::string_view value) {
    std::string upper(value);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper == "UTF8" || upper == "UTF-8") {
        run.encoding_name.reset();
    } else if (upper == "LOCALE") {
        run.encoding_name = nl_langinfo(CODESET);
    } else {
        run.encoding_name = std::move(upper);
    }
}

}  // namespace

void apply_settings_line(run_state& run, std::string_view line) {
    line = skip_blanks(line);
    if (line.starts_with('#'))
        return;
    chop_trailing_blanks(line);
    if (line.starts_with(enabled_key)) {
        std::string_view value = skip_blanks(line.substr(enabled_key.size()));
        run.settings_enabled =
            value.starts_with('1') || value.starts_with("True") || value.starts_with("true");
    } else if (line.starts_with(encoding_key)) {
        set_encoding(run, skip_blanks(line.substr(encoding_key.size())));
    }
}

void read_settings(run_state& run) {
    const text_list found = config_search(run.home, "homeplaces.conf");
    for (auto path = found.rbegin(); path != found.rend(); ++path) {
        file_descriptor file = open_regular_for_reading(*path);
        std::string text;
        if (!file.is_open() || !read_whole(file.number, text))
            continue;
        char* const end = text.data() + text.size();
        for (char* at = text.data(); at != end;) {
            text_line line = line_at(at, end);
            apply_settings_line(run, line.text);
            at = line.next;
        }
    }
}

}  // namespace updater
