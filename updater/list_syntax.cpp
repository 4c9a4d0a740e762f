// SPDX-License-Identifier: MIT
#include "list_syntax.h"

#include <algorithm>
#include <cstring>

#include "text_utilities.h"

namespace updater {

const std::string_view list_file_header =
    "# This file is written by xdg-homeplaces-update\n"
    "# If you want to change or add directories, just edit the line you're\n"
    "# interested in. All local changes will be retained on the next run\n"
    "# Format is XDG_xxx_DIR=\"$HOME/yyy\", where yyy is a shell-escaped\n"
    "# homedir-relative path, or XDG_xxx_DIR=\"/yyy\", where /yyy is an\n"
    "# absolute path. No other format is supported.\n"
    "# \n";

namespace {

constexpr std::string_view name_suffix = "_DIR";

// The characters the shell would act on inside double quotes.
constexpr const char* shell_specials = "\\`$\"";

struct list_key {
    std::string_view name;
    std::string_view rest;  // from the blank or '=' after the key
};

// The key of a line that begins like an assignment: XDG_, a name, _DIR, a blank or '='.
std::optional<list_key> parse_list_key(std::string_view line) {
    line = skip_blanks(line);
    if (!line.starts_with("XDG_"))
        return std::nullopt;
    line.remove_prefix(4);
    // The key ends at the first '=' or blank, each found with one memchr.
    std::size_t end_of_key = line.find('=');
    for (char blank : {' ', '\t'})
        end_of_key = std::min(end_of_key, line.substr(0, end_of_key).find(blank));
    if (end_of_key == std::string_view::npos)
        return std::nullopt;
    std::string_view key = line.substr(0, end_of_key);
    if (key.size() <= name_suffix.size() || !key.ends_with(name_suffix))
        return std::nullopt;
    return list_key{key.substr(0, key.size() - name_suffix.size()), line.substr(end_of_key)};
}

// The first `c` in [first, last), or last.
const char* find_byte(const char* first, const char* last, char c) {
    if (first == last)
        return last;
    const void* found = std::memchr(first, c, static_cast<std::size_t>(last - first));
    return found != nullptr ? static_cast<const char*>(found) : last;
}

// Appends the value up to its first unescaped double quote, unescaped, a run at a time;
// false when the text ends first.
bool append_unescaped(std::string_view value, std::string& path) {
    std::size_t written = path.size();
    path.resize(written + value.size());  // unescaping never lengthens
    char* out = path.data() + written;
    const char* in = value.data();
    const char* const end = in + value.size();
    const char* quote = find_byte(in, end, '"');
    bool closed = false;
    for (;;) {
        const char* backslash = find_byte(in, quote, '\\');
        std::copy(in, backslash, out);
        out += backslash - in;
        if (backslash == quote) {
            closed = quote != end;
            break;
        }
        if (backslash + 1 == end) {
            *out++ = '\\';  // a final backslash escapes nothing and stays
            break;
        }
        *out++ = backslash[1];
        in = backslash + 2;
        if (backslash + 1 == quote)
            quote = find_byte(in, end, '"');
    }
    path.resize(static_cast<std::size_t>(out - path.data()));
    return closed;
}

// Appends the path with a backslash before every shell special, a run at a time.
void append_escaped(const char* path, std::string& line) {
    for (;;) {
        std::size_t run = std::strcspn(path, shell_specials);
        line.append(path, run);
        path += run;
        if (*path == '\0')
            return;
        line += '\\';
        line += *path++;
    }
}

// True when writing what the piece reads as gives the piece back.
bool is_as_written(std::string_view piece) {
    std::string text;
    append_unescaped(piece, text);
    std::string written;
    append_escaped(text.c_str(), written);
    return written == piece;
}

}  // namespace

void append_list_line(std::string_view name, const char* path, std::string& line) {
    line.append("XDG_").append(name).append("_DIR=\"");
    if (*path != '/')
        line.append("$HOME/");
    append_escaped(path, line);
    line.append("\"\n");
}

std::optional<std::string_view> parse_assignment_line(std::string_view line, std::string& path,
                                                      bool& closed) {
    auto key = parse_list_key(line);
    if (!key)
        return std::nullopt;
    std::string_view rest = key->rest;
    if (rest.starts_with('='))
        rest.remove_prefix(1);
    rest = skip_blanks(rest);
    if (!rest.starts_with('"'))
        return std::nullopt;
    rest.remove_prefix(1);
    if (rest.starts_with("$HOME")) {
        rest.remove_prefix(5);
        if (rest.starts_with('/')) {
            rest.remove_prefix(1);
        } else if (!rest.empty() && rest.front() != '"') {
            return std::nullopt;
        }
    } else if (!rest.starts_with('/')) {
        return std::nullopt;
    }
    path.clear();
    closed = append_unescaped(rest, path);
    return key->name;
}

bool stands_on_its_own(std::string_view line) {
    return skip_blanks(line).starts_with('#') || parse_list_key(line);
}

bool opens_written_path(std::string_view line, std::string_view name, const std::string& path) {
    std::string written;
    append_list_line(name, path.c_str(), written);
    return written.size() == line.size() + 2 && std::string_view(written).starts_with(line);
}

std::optional<path_piece> written_path_piece(std::string_view line) {
    if (stands_on_its_own(line))
        return std::nullopt;
    std::string_view before_quote = line.substr(0, line.size() - (line.ends_with('"') ? 1 : 0));
    bool closes = before_quote.size() < line.size() && is_as_written(before_quote);
    if (!closes && !is_as_written(line))
        return std::nullopt;
    path_piece piece{"\n", closes};
    append_unescaped(closes ? before_quote : line, piece.text);
    return piece;
}

std::optional<dir_assignment> parse_list_line(std::string_view line) {
    std::string path;
    bool closed = false;
    std::optional<std::string_view> name = parse_assignment_line(line, path, closed);
    if (!name)
        return std::nullopt;
    return dir_assignment{*name, path};
}

std::string format_list_line(const dir_assignment& assignment) {
    std::string line;
    append_list_line(assignment.name, assignment.path.c_str(), line);
    return line;
}

}  // namespace updater
