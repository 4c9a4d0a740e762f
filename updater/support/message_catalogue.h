// SPDX-License-Identifier: MIT
#pragma once
// Compiled message catalogues read as files, in gettext's binary format, so that the names of
// every language can be found without the message functions, whose choice of language depends
// on the locale and on the C library's version.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/line_reader.h"

namespace updater {

// Views into the bytes of the catalogue, which are never copied again: however many entries
// share a string, the memory stays a small multiple of the file's size.
struct catalogue_message {
    std::string_view original;     // up to its first NUL: a plural entry gives its singular
    std::string_view translation;  // the same: a plural entry gives its first form

    bool operator==(const catalogue_message&) const = default;
};

// The messages sorted by original, the first of the file's kept where one comes twice.
using catalogue_messages = std::vector<catalogue_message>;

struct message_catalogue {
    std::string file;
    catalogue_messages messages;  // into `file`
};

// A catalogue of folder names is a few kilobytes; a larger file is not one to read.
inline constexpr std::size_t largest_catalogue = std::size_t{16} << 20;

// The messages of the catalogue in `bytes`, either byte order, as views into them; none when
// its header or any of its tables or strings does not lie wholly inside them, or when a string
// lacks its terminating NUL.
std::optional<catalogue_messages> parse_catalogue_messages(std::string_view bytes);

// The catalogue in the open file, read whole; none when it cannot be read or parsed or is
// larger than `largest_catalogue`.
std::optional<message_catalogue> read_message_catalogue(int descriptor);

// The translation of `original`, none when the catalogue has no message of that text.
std::optional<std::string_view> find_translation(const message_catalogue& catalogue,
                                                 std::string_view original);

}  // namespace updater
