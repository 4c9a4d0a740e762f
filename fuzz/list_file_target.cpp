// SPDX-License-Identifier: MIT
// Any bytes as homeplaces.dirs: what the reader takes from them, written back by the writer
// and read again, gives the same assignments and keeps the same other lines, every comment line
// among them byte for byte, and writing those again gives the same file.
// Each line on its own is parsed from a block of exactly its length, so that a read past the
// line is caught. The same bytes as a path: when --set would take it, a list that stores it
// between two other lines gives all three back exactly.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <cstring>
#include <string>

#include "exact_copy.h"
#include "formats/list_reader.h"
#include "property_check.h"
#include "scratch_directory.h"
#include "support/text_utilities.h"
#include "updater_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzing;
    for (const std::string_view line : file_lines({reinterpret_cast<const char*>(data), size})) {
        const auto exact = exact_copy(line);
        const auto parsed = parse_list_line({exact.get(), line.size()});
        require(!parsed || !parsed->name.empty(), "an accepted line has a name");
    }

    const std::string list_path = configuration_file("homeplaces.dirs");
    write_scratch_file("homeplaces.dirs", data, size);
    const updater::assignment_list first = read_list();
    for (const updater::assignment_view assignment : first)
        require(!assignment.name.empty(), "every assignment has a name");

    require(write_list(first), "the writer replaces a readable list");
    const std::string written = read_whole_file(list_path);
    const updater::assignment_list again = read_list();
    require(again == first, "a written list reads back as the same assignments");
    require(write_list(again), "the writer replaces its own list");
    require(read_whole_file(list_path) == written, "a written list keeps the same other lines");
    const std::string written_lines = "\n" + written;
    for (const std::string_view line :
         file_lines({reinterpret_cast<const char*>(data), size}, nul_bytes::are_kept)) {
        if (updater::skip_blanks(line).starts_with('#'))
            require(written_lines.find("\n" + std::string(line) + "\n") != std::string::npos,
                    "every comment line is written back as it was");
    }

    require(write_list(first), "the writer replaces its own list");
    require(read_whole_file(list_path) == written, "the same assignments make the same file");

    // Arguments hold no NUL byte, so a path ends at the first one.
    const std::string path(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    if (updater::path_reads_back(path)) {
        const updater::assignment_list stored = {{"BEFORE", "/b"}, {"SET", path}, {"AFTER", "/a"}};
        std::string text(updater::list_file_header);
        for (const updater::assignment_view assignment : stored)
            text += updater::format_list_line(assignment);
        write_scratch_file("homeplaces.dirs", reinterpret_cast<const std::uint8_t*>(text.data()),
                           text.size());
        require(read_list() == stored, "a path that --set takes reads back exactly");
    }
    return 0;
}
