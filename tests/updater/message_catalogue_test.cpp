// SPDX-License-Identifier: MIT
// Compiled catalogues read as files: real ones from msgfmt in both byte orders, and the same
// files broken in each way a reader must survive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "common/locales.h"
#include "common/sandbox.h"
#include "support/file_descriptor.h"
#include "support/message_catalogue.h"

namespace updater {

// Shows a message as its two texts.
void PrintTo(const catalogue_message& message, std::ostream* os) {
    *os << '"' << message.original << "\" -> \"" << message.translation << '"';
}

}  // namespace updater

namespace {

using updater::catalogue_message;

const char* const german_entries = R"(msgid "Desktop"
msgstr "Schreibtisch"

msgid "Music"
msgstr "Musik"

msgid "file"
msgid_plural "files"
msgstr[0] "Datei"
msgstr[1] "Dateien"
)";

const char* const header_translation = "Content-Type: text/plain; charset=UTF-8\n";

struct compiled {
    testing_support::temp_dir dir;
    std::string path = dir / "de.mo";
    std::string bytes;

    explicit compiled(bool big_endian) {
        testing_support::compile_catalogue(german_entries, path, big_endian);
        bytes = testing_support::read_file(path).value_or("");
    }
};

std::optional<updater::message_catalogue> read_from(const std::string& path) {
    updater::file_descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(file.is_open()) << path;
    return updater::read_message_catalogue(file.number);
}

TEST(MessageCatalogue, BothByteOrdersGiveTheMessagesSortedWithPluralsAsTheirFirstForm) {
    const std::vector<catalogue_message> expected = {
        {"", header_translation},
        {"Desktop", "Schreibtisch"},
        {"Music", "Musik"},
        {"file", "Datei"},
    };
    for (bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
        const compiled file(big_endian);
        EXPECT_EQ(updater::parse_catalogue_messages(file.bytes), expected);
        const std::optional<updater::message_catalogue> catalogue = read_from(file.path);
        ASSERT_TRUE(catalogue);
        EXPECT_EQ(catalogue->messages, expected);
        struct row {
            const char* original;
            std::optional<std::string_view> translation;
        } rows[] = {
            {"Desktop", "Schreibtisch"}, {"Music", "Musik"},     {"file", "Datei"},
            {"files", std::nullopt},     {"Desk", std::nullopt}, {"Desktops", std::nullopt},
            {"Z", std::nullopt},
        };
        for (const row& r : rows)
            EXPECT_EQ(updater::find_translation(*catalogue, r.original), r.translation)
                << r.original;
    }
}

// The fields of a compiled catalogue, in the byte order of the file at hand.
struct layout {
    std::string& bytes;

    bool big_endian() const { return static_cast<unsigned char>(bytes[0]) == 0x95; }
    std::uint32_t word(std::size_t offset) const {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = offset + (big_endian() ? i : 3 - i);
            value = value << 8 | static_cast<unsigned char>(bytes[at]);
        }
        return value;
    }
    void set_word(std::size_t offset, std::uint32_t value) const {
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = offset + (big_endian() ? 3 - i : i);
            bytes[at] = static_cast<char>(value >> (8 * i) & 0xff);
        }
    }
    std::uint32_t count() const { return word(8); }
    std::size_t original(std::size_t i) const { return word(12) + 8 * i; }     // its entry
    std::size_t translation(std::size_t i) const { return word(16) + 8 * i; }  // its entry
    std::size_t string_end(std::size_t entry) const { return word(entry + 4) + word(entry); }
};

struct malformed_case {
    const char* name;
    std::function<void(const layout&)> breaking;
};

TEST(MessageCatalogue, MalformedFilesAreRefusedWhole) {
    const malformed_case cases[] = {
        {"empty", [](const layout& f) { f.bytes.clear(); }},
        {"header_cut_short", [](const layout& f) { f.bytes.resize(19); }},
        {"cut_inside_the_translation_table",
         [](const layout& f) { f.bytes.resize(f.translation(f.count()) - 1); }},
        {"cut_before_the_last_nul", [](const layout& f) { f.bytes.pop_back(); }},
        {"another_magic_number", [](const layout& f) { f.bytes[3] ^= 1; }},
        {"unknown_major_revision", [](const layout& f) { f.set_word(4, 2 << 16); }},
        {"count_far_beyond_the_file", [](const layout& f) { f.set_word(8, 0xffffffff); }},
        {"count_one_past_the_tables",
         [](const layout& f) {
             // The translation table is the later one: one entry more runs past the file.
             f.set_word(8, static_cast<std::uint32_t>((f.bytes.size() - f.word(16)) / 8 + 1));
         }},
        {"originals_table_past_the_end",
         [](const layout& f) { f.set_word(12, static_cast<std::uint32_t>(f.bytes.size())); }},
        // With 32-bit sums the table would end inside the file again.
        {"translation_table_offset_that_wraps",
         [](const layout& f) { f.set_word(16, 0xffffffff - 7); }},
        {"string_offset_past_the_end",
         [](const layout& f) {
             f.set_word(f.translation(1) + 4, static_cast<std::uint32_t>(f.bytes.size()));
         }},
        {"string_length_past_the_end", [](const layout& f) { f.set_word(f.original(1), 0x10000); }},
        // Offset plus length wraps to byte 4, a NUL of the header's revision field.
        {"string_length_that_overflows",
         [](const layout& f) {
             f.set_word(f.original(1), 0xffffffff - f.word(f.original(1) + 4) + 5);
         }},
        {"string_without_its_nul",
         [](const layout& f) { f.bytes[f.string_end(f.original(1))] = 'x'; }},
        {"translation_without_its_nul",
         [](const layout& f) { f.bytes[f.string_end(f.translation(2))] = 'x'; }},
    };
    for (bool big_endian : {false, true}) {
        const compiled file(big_endian);
        ASSERT_TRUE(updater::parse_catalogue_messages(file.bytes));
        for (const malformed_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (big_endian ? ", big-endian" : ", little-endian"));
            std::string broken = file.bytes;
            c.breaking(layout{broken});
            ASSERT_NE(broken, file.bytes);
            EXPECT_EQ(updater::parse_catalogue_messages(broken), std::nullopt);
            const std::string path = file.dir / c.name;
            testing_support::write_file(path, broken);
            EXPECT_FALSE(read_from(path));
        }
    }
}

TEST(MessageCatalogue, OddButWholeFilesAreRead) {
    struct row {
        const char* name;
        std::function<void(const layout&)> changing;
        std::optional<std::string_view> desktop;
    } rows[] = {
        {"revision_one", [](const layout& f) { f.set_word(4, 1 << 16); }, "Schreibtisch"},
        {"no_messages", [](const layout& f) { f.set_word(8, 0); }, std::nullopt},
        // The first of two messages with one original wins, wherever it sorts.
        {"a_message_twice",
         [](const layout& f) {
             f.set_word(f.original(2), f.word(f.original(1)));
             f.set_word(f.original(2) + 4, f.word(f.original(1) + 4));
         },
         "Schreibtisch"},
        {"bytes_after_the_last_string", [](const layout& f) { f.bytes += "tail"; }, "Schreibtisch"},
    };
    for (bool big_endian : {false, true}) {
        const compiled file(big_endian);
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + (big_endian ? ", big-endian" : ", little-endian"));
            std::string changed = file.bytes;
            r.changing(layout{changed});
            const std::string path = file.dir / r.name;
            testing_support::write_file(path, changed);
            const std::optional<updater::message_catalogue> catalogue = read_from(path);
            ASSERT_TRUE(catalogue);
            EXPECT_EQ(updater::find_translation(*catalogue, "Desktop"), r.desktop);
        }
    }
}

TEST(MessageCatalogue, WhatCannotBeReadWholeIsNoCatalogue) {
    testing_support::temp_dir dir;
    // Past the size any catalogue of names has: not read at all, so a hole costs nothing.
    const compiled file(false);
    const std::string large = dir / "large.mo";
    testing_support::write_file(large, file.bytes);
    ASSERT_EQ(0, truncate(large.c_str(), static_cast<off_t>(updater::largest_catalogue + 1)));
    EXPECT_FALSE(read_from(large));
    // A descriptor that cannot be read.
    updater::file_descriptor directory(open(dir.path.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(directory.is_open());
    EXPECT_FALSE(updater::read_message_catalogue(directory.number));
}

}  // namespace
