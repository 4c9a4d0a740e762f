// SPDX-License-Identifier: MIT
#include "quoting/locale_charset.h"

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "support/closing_standard_output.h"

namespace evaluator {

namespace {

// Pairs of NUL-terminated alias and canonical name, ended by an empty alias; null until loaded.
const char* charset_alias_table = nullptr;

// The table when there is no usable alias file; never freed.
const char no_aliases[1] = "";

const char* alias_directory() {
    const char* directory = std::getenv("CHARSETALIASDIR");
    if (directory == nullptr || directory[0] == '\0')
        directory = BRINDLE_CHARSET_ALIAS_DIR;
    return directory;
}

// Null when the path cannot be had; the caller frees it with free().
char* alias_file_path() {
    static constexpr std::string_view file_name = "charset.alias";
    const std::string_view directory = alias_directory();
    const bool needs_slash = directory.empty() || directory.back() != '/';
    const std::size_t length = directory.size() + (needs_slash ? 1 : 0) + file_name.size();
    // A missing table is harmless, so this allocation may fail without ending the program.
    char* path = static_cast<char*>(std::malloc(length + 1));
    if (path == nullptr)
        return nullptr;
    char* end = path;
    std::memcpy(end, directory.data(), directory.size());
    end += directory.size();
    if (needs_slash)
        *end++ = '/';
    std::memcpy(end, file_name.data(), file_name.size());
    end[file_name.size()] = '\0';
    return path;
}

// Reads the pairs of the stream into one block; null when there are none or memory ran out.
char* read_alias_pairs(std::FILE* stream) {
    char* table = nullptr;
    std::size_t size = 0;
    for (;;) {
        int c = std::getc(stream);
        if (c == EOF)
            break;
        if (c == ' ' || c == '\t' || c == '\n')
            continue;
        if (c == '#') {
            do {
                c = std::getc(stream);
            } while (c != EOF && c != '\n');
            if (c == EOF)
                break;
            continue;
        }
        std::ungetc(c, stream);
        char alias[51];
        char canonical[51];
        if (std::fscanf(stream, "%50s %50s", alias, canonical) < 2)
            break;
        const std::size_t alias_length = std::strlen(alias);
        const std::size_t canonical_length = std::strlen(canonical);
        const std::size_t old_size = size;
        size += alias_length + 1 + canonical_length + 1;
        // One byte more than the pairs, for the empty alias that ends the table.
        char* grown = static_cast<char*>(table == nullptr ? std::malloc(size + 1)
                                                          : std::realloc(table, size + 1));
        if (grown == nullptr) {
            std::free(table);
            return nullptr;
        }
        table = grown;
        std::memcpy(table + old_size, alias, alias_length + 1);
        std::memcpy(table + old_size + alias_length + 1, canonical, canonical_length + 1);
    }
    if (table != nullptr)
        table[size] = '\0';
    return table;
}

const char* load_alias_table() {
    char* path = alias_file_path();
    if (path == nullptr)
        return no_aliases;
    const char* table = no_aliases;
    // A symbolic link in place of the file could point the program at anything.
    const int descriptor = open(path, O_RDONLY | O_NOFOLLOW);
    if (descriptor >= 0) {
        std::FILE* stream = fdopen(descriptor, "r");
        if (stream == nullptr) {
            close(descriptor);
        } else {
            const char* pairs = read_alias_pairs(stream);
            flush_and_close_stream(stream);
            if (pairs != nullptr)
                table = pairs;
        }
    }
    std::free(path);
    return table;
}

bool is_letter_ignoring_case(char c, char upper) {
    return (static_cast<unsigned char>(c) & ~0x20U) == static_cast<unsigned char>(upper);
}

bool names_utf8(const char* name) {
    return is_letter_ignoring_case(name[0], 'U') && is_letter_ignoring_case(name[1], 'T') &&
           is_letter_ignoring_case(name[2], 'F') && std::strcmp(name + 3, "-8") == 0;
}

bool names_gb18030(const char* name) {
    return is_letter_ignoring_case(name[0], 'G') && is_letter_ignoring_case(name[1], 'B') &&
           std::strcmp(name + 2, "18030") == 0;
}

}  // namespace

const char* locale_charset_name() {
    const char* name = nl_langinfo(CODESET);
    if (name == nullptr)
        name = "";
    if (charset_alias_table == nullptr)
        charset_alias_table = load_alias_table();
    for (const char* alias = charset_alias_table; *alias != '\0';) {
        const char* canonical = alias + std::strlen(alias) + 1;
        if (std::strcmp(name, alias) == 0 || std::strcmp(alias, "*") == 0) {
            name = canonical;
            break;
        }
        alias = canonical + std::strlen(canonical) + 1;
    }
    return name[0] == '\0' ? "ASCII" : name;
}

const char* locale_quote_mark(const char* message_id) {
    const char* name = locale_charset_name();
    const bool opening = message_id[0] == '`';
    if (names_utf8(name))
        return opening ? "\xE2\x80\x98" : "\xE2\x80\x99";
    if (names_gb18030(name))
        return opening ? "\xA1\xAE" : "\xA1\xAF";
    return "'";
}

}  // namespace evaluator
