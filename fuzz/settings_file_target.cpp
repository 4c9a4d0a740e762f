// SPDX-License-Identifier: MIT
// Any bytes as homeplaces.conf: every line is applied from a heap block of exactly its own
// length, so a read past the line is caught; only an "enabled=" line changes `enabled` and only
// a "filename_encoding=" line the encoding, which is then upper case and without blanks at
// either end; and the file reader ends where the lines, applied in order, end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exact_copy.h"
#include "property_check.h"
#include "scratch_directory.h"
#include "updater_files.h"

namespace {

std::string_view after_blanks(std::string_view line) {
    return line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
}

bool is_clean_encoding(const std::string& encoding) {
    for (char c : encoding) {
        if (c >= 'a' && c <= 'z')
            return false;
    }
    return encoding.empty() || (encoding.front() != ' ' && encoding.front() != '\t' &&
                                encoding.back() != ' ' && encoding.back() != '\t');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzing;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    settings expected;
    for (const std::string_view line : file_lines(content)) {
        const auto exact = exact_copy(line);
        const settings after = apply_settings_line(expected, {exact.get(), line.size()});
        const std::string_view key = after_blanks(line);
        if (!key.starts_with("enabled="))
            require(after.enabled == expected.enabled, "only an enabled= line changes enabled");
        if (!key.starts_with("filename_encoding="))
            require(after.encoding == expected.encoding,
                    "only a filename_encoding= line changes the encoding");
        else if (after.encoding)
            require(is_clean_encoding(*after.encoding),
                    "an encoding is upper case without blanks at either end");
        expected = after;
    }

    write_scratch_file("homeplaces.conf", data, size);
    require(read_settings() == expected, "the file reader ends where its lines end");
    return 0;
}
