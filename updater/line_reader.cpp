#include "line_reader.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace updater {

file_handle open_for_reading(const std::string& path) {
    return file_handle(std::fopen(path.c_str(), "re"));
}

line_reader::~line_reader() {
    std::free(buffer);
}

bool line_reader::next(std::string_view& line) {
    ssize_t length = getline(&buffer, &capacity, file);
    if (length < 0)
        return false;
    std::string_view text(buffer, static_cast<std::size_t>(length));
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    // Every text of the updater is a C text: a NUL byte ends it.
    auto nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    line = text;
    return true;
}

void append_parsed_lines(std::FILE* file, std::optional<dir_assignment> (*parse)(std::string_view),
                         assignment_list& list) {
    line_reader lines(file);
    std::string_view line;
    while (lines.next(line)) {
        if (auto assignment = parse(line)) {
            append_assignment(list, std::move(assignment->name), std::move(assignment->path));
        }
    }
}

}  // namespace updater
