// Any bytes as homeplaces.dirs: what the reader takes from them, written back by the writer
// and read again, gives the same assignments, and writing those again gives the same file.
// Each line on its own is parsed from a block of exactly its length, so that a read past the
// line is caught.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exact_copy.h"
#include "property_check.h"
#include "scratch_directory.h"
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
    for (const updater::dir_assignment& assignment : first)
        require(!assignment.name.empty(), "every assignment has a name");

    require(write_list(first), "the writer replaces a readable list");
    const std::string written = read_whole_file(list_path);
    require(read_list() == first, "a written list reads back as the same assignments");

    require(write_list(first), "the writer replaces its own list");
    require(read_whole_file(list_path) == written, "the same assignments make the same file");
    return 0;
}
