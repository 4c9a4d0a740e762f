// SPDX-License-Identifier: MIT
#include "steps/defaults_file.h"

#include <cstdio>
#include <string>
#include <utility>

#include "steps/configuration_search.h"
#include "support/line_reader.h"
#include "support/regular_file.h"
#include "support/text_utilities.h"

namespace updater {

namespace {

struct defaults_fields {
    std::string_view key;
    std::string_view value;
};

// The key and value of a line, as views into it.
std::optional<defaults_fields> split_defaults_line(std::string_view line) {
    line = skip_blanks(line);
    if (line.starts_with('#'))
        return std::nullopt;
    // One pass over a short key, rather than a search of the line for each of three bytes.
    std::size_t key_end = 0;
    while (key_end < line.size() && line[key_end] != ' ' && line[key_end] != '\t' &&
           line[key_end] != '=')
        ++key_end;
    std::string_view key = line.substr(0, key_end);
    std::string_view value = skip_blanks(line.substr(key_end));
    if (value.starts_with('='))
        value = skip_blanks(value.substr(1));
    // Trailing blanks stay: they are part of the directory's name.
    if (key.empty() || value.empty())
        return std::nullopt;
    return defaults_fields{key, value};
}

}  // namespace

std::optional<dir_assignment> parse_defaults_line(std::string_view line) {
    std::optional<defaults_fields> fields = split_defaults_line(line);
    if (!fields)
        return std::nullopt;
    return dir_assignment{std::string(fields->key), std::string(fields->value)};
}

defaults_found load_defaults_file(run_state& run, std::string& first_copy) {
    text_list found = config_search(run.home, "homeplaces.defaults");
    if (found.empty())
        return defaults_found::none;
    first_copy = found.front();
    file_descriptor file = open_regular_for_reading(first_copy);
    std::string text;
    if (!file.is_open() || !read_whole(file.number, text))
        return defaults_found::unreadable;
    char* const end = text.data() + text.size();
    for (char* at = text.data(); at != end;) {
        text_line line = line_at(at, end);
        at = line.next;
        std::optional<defaults_fields> fields = split_defaults_line(line.text);
        if (!fields)
            continue;
        // Shells source the list the name is written into: any other character there is code.
        if (!is_shell_name(fields->key)) {
            std::fprintf(stderr, "Invalid name in homeplaces.defaults: %.*s\n",
                         static_cast<int>(fields->key.size()), fields->key.data());
            continue;
        }
        run.default_assignments.append(fields->key, fields->value);
    }
    return defaults_found::read;
}

step_result read_defaults_file(run_state& run) {
    std::string first_copy;
    switch (load_defaults_file(run, first_copy)) {
        case defaults_found::read:
            break;
        case defaults_found::none:
            return run_end{end_reason::no_defaults};
        case defaults_found::unreadable:
            return run_end{end_reason::defaults_not_read, std::move(first_copy)};
    }
    return std::nullopt;
}

}  // namespace updater
