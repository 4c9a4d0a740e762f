// SPDX-License-Identifier: MIT
#include "support/message_catalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace updater {

namespace {

constexpr std::uint32_t catalogue_magic = 0x950412de;

// Where the header's fields lie: the magic number, the format revision, the number of
// messages, then the offsets of the table of originals and of the table of translations.
constexpr std::size_t revision_field = 4;
constexpr std::size_t count_field = 8;
constexpr std::size_t originals_field = 12;
constexpr std::size_t translations_field = 16;
constexpr std::size_t header_size = 20;
// Each table entry is a string's length, without its NUL, and then its offset.
constexpr std::size_t table_entry_size = 8;

struct catalogue_bytes {
    std::string_view bytes;
    bool big_endian = false;
};

// The 32-bit word at `offset`, which the caller has checked lies inside the bytes.
std::uint32_t word_at(const catalogue_bytes& file, std::size_t offset) {
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(file.bytes[offset + i]));
    };
    if (file.big_endian)
        return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    return byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
}

// The string a table entry describes, up to its first NUL; none unless it and its terminating
// NUL lie inside the bytes. Sizes are 64-bit here, so no sum of two fields wraps.
std::optional<std::string_view> string_of_entry(const catalogue_bytes& file, std::size_t entry) {
    const std::uint64_t length = word_at(file, entry);
    const std::uint64_t offset = word_at(file, entry + 4);
    if (offset + length >= file.bytes.size() || file.bytes[offset + length] != '\0')
        return std::nullopt;
    const std::string_view text = file.bytes.substr(offset, length);
    return text.substr(0, text.find('\0'));
}

// Whether a table of `count` entries at `offset` lies inside the bytes.
bool table_fits(const catalogue_bytes& file, std::uint64_t offset, std::uint64_t count) {
    return offset <= file.bytes.size() && count <= (file.bytes.size() - offset) / table_entry_size;
}

}  // namespace

std::optional<catalogue_messages> parse_catalogue_messages(std::string_view bytes) {
    if (bytes.size() < header_size)
        return std::nullopt;
    catalogue_bytes file{bytes};
    if (word_at(file, 0) != catalogue_magic) {
        file.big_endian = true;
        if (word_at(file, 0) != catalogue_magic)
            return std::nullopt;
    }
    // Revision 1 only adds tables of strings that depend on the system, which the plain
    // tables do without.
    if (word_at(file, revision_field) >> 16 > 1)
        return std::nullopt;
    const std::uint32_t count = word_at(file, count_field);
    const std::uint32_t originals = word_at(file, originals_field);
    const std::uint32_t translations = word_at(file, translations_field);
    if (!table_fits(file, originals, count) || !table_fits(file, translations, count))
        return std::nullopt;
    catalogue_messages messages;
    messages.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<std::string_view> original =
            string_of_entry(file, originals + i * table_entry_size);
        const std::optional<std::string_view> translation =
            string_of_entry(file, translations + i * table_entry_size);
        if (!original || !translation)
            return std::nullopt;
        messages.push_back({*original, *translation});
    }
    const auto by_original = [](const catalogue_message& one, const catalogue_message& other) {
        return one.original < other.original;
    };
    std::stable_sort(messages.begin(), messages.end(), by_original);
    const auto same_original = [](const catalogue_message& one, const catalogue_message& other) {
        return one.original == other.original;
    };
    messages.erase(std::unique(messages.begin(), messages.end(), same_original), messages.end());
    return messages;
}

std::optional<message_catalogue> read_message_catalogue(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || status.st_size < 0 ||
        static_cast<std::uint64_t>(status.st_size) > largest_catalogue)
        return std::nullopt;
    message_catalogue catalogue;
    std::string& text = catalogue.file;
    // A file that grew after the look at its size is judged by what was read.
    if (!read_whole(descriptor, text) || text.size() > largest_catalogue)
        return std::nullopt;
    std::optional<catalogue_messages> messages = parse_catalogue_messages(std::string_view(text));
    if (!messages)
        return std::nullopt;
    catalogue.messages = std::move(*messages);
    return catalogue;
}

std::optional<std::string_view> find_translation(const message_catalogue& catalogue,
                                                 std::string_view original) {
    const catalogue_messages& messages = catalogue.messages;
    const auto found =
        std::lower_bound(messages.begin(), messages.end(), original,
                         [](const catalogue_message& message, std::string_view text) {
                             return message.original < text;
                         });
    if (found == messages.end() || found->original != original)
        return std::nullopt;
    return found->translation;
}

}  // namespace updater
