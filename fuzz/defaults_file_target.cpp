// SPDX-License-Identifier: MIT
// Any bytes as homeplaces.defaults: every line is parsed from a heap block of exactly its own
// length, so a read past the line is caught; every accepted line gives a name and a value taken
// from the line itself; and the file reader gives what the lines give, in order, but for names
// unfit for a shell.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exact_copy.h"
#include "property_check.h"
#include "scratch_directory.h"
#include "support/text_utilities.h"
#include "updater_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzing;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    updater::assignment_list expected;
    for (const std::string_view line : file_lines(content)) {
        const auto exact = exact_copy(line);
        const std::string_view copy(exact.get(), line.size());
        const auto parsed = parse_defaults_line(copy);
        if (!parsed)
            continue;
        const std::string_view name = parsed->name;
        const std::string_view value = parsed->path;
        require(!name.empty() && !value.empty(), "an accepted line has a name and a value");
        require(name.find_first_of(" \t=") == std::string_view::npos && !name.starts_with('#'),
                "a name holds no blank or '=' and is no comment");
        require(value.front() != ' ' && value.front() != '\t', "a value starts after the blanks");
        require(copy.find(name) != std::string_view::npos && copy.ends_with(value),
                "the name and the value come from the line");
        if (updater::is_shell_name(name))
            expected.append(name, value);
    }

    write_scratch_file("homeplaces.defaults", data, size);
    require(read_defaults() == expected, "the file reader gives what its lines give");
    return 0;
}
