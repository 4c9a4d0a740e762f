#include "line_reader.h"

#include <utility>

namespace updater {

file_handle open_for_reading(const std::string& path) {
    return file_handle(std::fopen(path.c_str(), "re"));
}

bool read_lines(std::FILE* file, file_lines& into) {
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        into.content.append(buffer, got);

    std::string_view rest = into.content;
    while (!rest.empty()) {
        auto newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        // Every text of the updater is a C text: a NUL byte ends it.
        into.lines.push_back(line.substr(0, line.find('\0')));
    }
    return std::ferror(file) == 0;
}

void append_parsed_lines(std::FILE* file, std::optional<dir_assignment> (*parse)(std::string_view),
                         assignment_list& list) {
    file_lines text;
    read_lines(file, text);
    for (std::string_view line : text.lines) {
        if (auto assignment = parse(line)) {
            append_assignment(list, std::move(assignment->name), std::move(assignment->path));
        }
    }
}

}  // namespace updater
