// SPDX-License-Identifier: MIT
// Any bytes as a compiled message catalogue: parsed from a heap block of exactly their length,
// so a read past the file is caught; every message accepted lies inside the bytes and ends at a
// NUL there, each original once and in order; written again in either byte order the messages
// read back the same; and the file read through a descriptor gives what its bytes give.

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exact_copy.h"
#include "property_check.h"
#include "scratch_directory.h"
#include "support/file_descriptor.h"
#include "support/message_catalogue.h"

namespace {

void append_word(std::string& bytes, std::uint32_t value, bool big_endian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = big_endian ? 24 - 8 * i : 8 * i;
        bytes += static_cast<char>(value >> shift & 0xff);
    }
}

// The messages as a catalogue of their own: the header without a hash table, both tables, then
// each string with its NUL.
std::string compiled(const updater::catalogue_messages& messages, bool big_endian) {
    const auto word = [](std::size_t value) { return static_cast<std::uint32_t>(value); };
    const std::size_t count = messages.size();
    const std::size_t originals = 28;
    const std::size_t translations = originals + 8 * count;
    std::string bytes;
    append_word(bytes, 0x950412de, big_endian);
    for (std::size_t value :
         {std::size_t{0}, count, originals, translations, std::size_t{0}, translations + 8 * count})
        append_word(bytes, word(value), big_endian);
    std::string strings;
    const std::size_t at = translations + 8 * count;
    const auto add_entry = [&](std::string_view text) {
        append_word(bytes, word(text.size()), big_endian);
        append_word(bytes, word(at + strings.size()), big_endian);
        strings.append(text).push_back('\0');
    };
    for (const updater::catalogue_message& message : messages)
        add_entry(message.original);
    for (const updater::catalogue_message& message : messages)
        add_entry(message.translation);
    return bytes + strings;
}

bool ends_at_a_nul_inside(std::string_view text, std::string_view bytes) {
    return text.data() >= bytes.data() && text.data() + text.size() < bytes.data() + bytes.size() &&
           text.data()[text.size()] == '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzing;
    const auto exact = exact_copy(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string_view bytes(exact.get(), size);
    const std::optional<updater::catalogue_messages> messages =
        updater::parse_catalogue_messages(bytes);

    write_scratch_file("catalogue.mo", data, size);
    const updater::file_descriptor file(
        open((scratch_directory() + "/catalogue.mo").c_str(), O_RDONLY | O_CLOEXEC));
    require(file.is_open(), "the scratch catalogue opens");
    const std::optional<updater::message_catalogue> read =
        updater::read_message_catalogue(file.number);
    require(read.has_value() == messages.has_value(), "the file reads as its bytes parse");
    if (!messages)
        return 0;
    require(read->messages == *messages, "the file read gives the messages its bytes give");

    for (std::size_t i = 0; i < messages->size(); ++i) {
        const updater::catalogue_message& message = (*messages)[i];
        require(ends_at_a_nul_inside(message.original, bytes) &&
                    ends_at_a_nul_inside(message.translation, bytes),
                "every text lies inside the bytes and ends at a NUL there");
        require(message.original.find('\0') == std::string_view::npos &&
                    message.translation.find('\0') == std::string_view::npos,
                "a text ends at its first NUL");
        require(i == 0 || (*messages)[i - 1].original < message.original,
                "the originals are sorted, each once");
        require(updater::find_translation(*read, message.original) == message.translation,
                "every original is found with its translation");
    }
    for (bool big_endian : {false, true})
        require(updater::parse_catalogue_messages(compiled(*messages, big_endian)) == *messages,
                "the messages written again read back the same");
    return 0;
}
