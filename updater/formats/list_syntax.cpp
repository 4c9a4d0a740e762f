// SPDX-License-Identifier: MIT
#include "formats/list_syntax.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "support/text_utilities.h"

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
    // The key ends at the first '=' or blank, each found by one search within the key.
    std::string_view key = line.substr(0, line.find('='));
    key = key.substr(0, std::min(key.find(' '), key.find('\t')));
    if (key.size() == line.size() || key.size() <= name_suffix.size() ||
        !key.ends_with(name_suffix))
        return std::nullopt;
    return list_key{key.substr(0, key.size() - name_suffix.size()), line.substr(key.size())};
}

// The first `c` in [first, last), or last.
const char* find_byte(const char* first, const char* last, char c) {
    if (first == last)
        return last;
    const void* found = std::memchr(first, c, static_cast<std::size_t>(last - first));
    return found != nullptr ? static_cast<const char*>(found) : last;
}

bool is_shell_special(char c) {
    return c == '\\' || c == '`' || c == '$' || c == '"';
}

// Whether what follows a closing quote is nothing, blanks, or blanks and a comment.
bool ends_as_a_comment(std::string_view rest) {
    std::string_view comment = skip_blanks(rest);
    return comment.empty() || (comment.size() < rest.size() && comment.starts_with('#'));
}

// What follows a closing quote, kept when it is a comment.
std::string_view comment_after_quote(std::string_view rest) {
    return skip_blanks(rest).empty() ? std::string_view() : rest;
}

// What one pass over a value found.
struct unescaped_value {
    char* end = nullptr;            // of the unescaped copy
    const char* stopped = nullptr;  // where the value ended in the input
    bool closed = false;            // at an unescaped double quote
    bool escapes_specials = true;   // every backslash escaped a shell special
    std::size_t escapes = 0;        // backslashes that escaped something
};

// Copies the value up to its first unescaped double quote to `out`, unescaped, a run at a
// time. `out` may be the value's own place or before it, since unescaping never lengthens.
unescaped_value unescape_value(std::string_view value, char* out) {
    const char* in = value.data();
    const char* const end = in + value.size();
    const char* quote = find_byte(in, end, '"');
    unescaped_value result;
    for (;;) {
        const char* backslash = find_byte(in, quote, '\\');
        std::memmove(out, in, static_cast<std::size_t>(backslash - in));
        out += backslash - in;
        if (backslash == quote) {
            result.closed = quote != end;
            result.stopped = quote;
            break;
        }
        if (backslash + 1 == end) {
            *out++ = '\\';  // a final backslash escapes nothing and stays
            result.escapes_specials = false;
            result.stopped = end;
            break;
        }
        result.escapes_specials = result.escapes_specials && is_shell_special(backslash[1]);
        ++result.escapes;
        *out++ = backslash[1];
        in = backslash + 2;
        // Only an escaped quote sends the search for the closing one further.
        if (backslash + 1 == quote)
            quote = find_byte(in, end, '"');
    }
    result.end = out;
    return result;
}

// Where the shell specials of a text come, each kind searched for by memchr and again only
// once passed, so that a long path is gone over in spans and once for each kind.
struct special_places {
    explicit special_places(std::string_view text) : text(text) {
        for (std::size_t kind = 0; kind < next.size(); ++kind)
            next[kind] = text.find(shell_specials[kind]);
    }

    // The first special at or after `from`, or npos.
    std::size_t first_from(std::size_t from) {
        for (std::size_t kind = 0; kind < next.size(); ++kind) {
            if (next[kind] < from)
                next[kind] = text.find(shell_specials[kind], from);
        }
        return *std::min_element(next.begin(), next.end());
    }

    std::string_view text;
    std::array<std::size_t, 4> next{};
};

// True when writing what the piece reads as gives the piece back: every shell special in it
// is escaped and nothing else is.
bool is_as_written(std::string_view piece) {
    special_places specials(piece);
    for (std::size_t i = specials.first_from(0); i != std::string_view::npos;
         i = specials.first_from(i + 2)) {
        if (piece[i] != '\\' || i + 1 == piece.size() ||
            std::string_view(shell_specials).find(piece[i + 1]) == std::string_view::npos)
            return false;
    }
    return true;
}

}  // namespace

std::optional<value_start> find_assignment_value(std::string_view line) {
    auto key = parse_list_key(line);
    if (!key)
        return std::nullopt;
    std::string_view rest = key->rest;
    bool begins_as_written = rest.starts_with("=\"") && key->name.data() == line.data() + 4;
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
            // The writer puts "$HOME/" only before a relative path.
            begins_as_written = begins_as_written && !rest.starts_with('/');
        } else if (!rest.empty() && rest.front() != '"') {
            return std::nullopt;
        } else {
            begins_as_written = false;  // the writer writes the home as "$HOME/"
        }
    } else if (!rest.starts_with('/')) {
        return std::nullopt;
    }
    value_start found{key->name, rest, begins_as_written};
    const char* const end = rest.data() + rest.size();
    const char* quote = find_byte(rest.data(), end, '"');
    const char* backslash = find_byte(rest.data(), quote, '\\');
    found.escapes = backslash != quote;
    // An escaped character never closes the value.
    while (backslash != quote) {
        if (backslash + 1 == end) {
            quote = end;
            break;
        }
        if (backslash + 1 == quote)
            quote = find_byte(backslash + 2, end, '"');
        backslash = find_byte(backslash + 2, quote, '\\');
    }
    if (quote != end) {
        found.closing_quote = quote;
        found.in_form = ends_as_a_comment(std::string_view(quote + 1, end));
    }
    return found;
}

void append_list_line(std::string_view name, std::string_view path, std::string& line,
                      std::string_view tail) {
    line.append("XDG_").append(name).append("_DIR=\"");
    if (!path.starts_with('/'))
        line.append("$HOME/");
    special_places specials(path);
    for (std::size_t at = 0;;) {
        const std::size_t special = specials.first_from(at);
        line.append(path.substr(at, special - at));
        if (special == std::string_view::npos)
            break;
        line.push_back('\\');
        line.push_back(path[special]);
        at = special + 1;
    }
    line.append("\"").append(tail).push_back('\n');
}

bool looks_like_assignment(std::string_view line) {
    line = skip_blanks(line);
    if (line.starts_with("export") && line.size() > 6 && is_blank(line[6]))
        line = skip_blanks(line.substr(6));
    if (!line.starts_with("XDG_"))
        return false;
    std::string_view word = line.substr(0, line.find('='));
    for (std::size_t at = word.find(name_suffix); at != std::string_view::npos;
         at = word.find(name_suffix, at + 1)) {
        std::size_t after = at + name_suffix.size();
        if (after == word.size() || is_blank(word[after]))
            return true;
    }
    return false;
}

void append_unread_prefix(kept_kind kind, std::string_view line, std::string& out) {
    if (kind == kept_kind::not_in_form) {
        out.append("# not read, write XDG_NAME_DIR=\"PATH\": ");
    } else if (std::optional<list_key> key = parse_list_key(line)) {
        out.append("# not read, XDG_").append(key->name).append("_DIR is given above: ");
    } else {
        out.append("# ");
    }
}

parsed_line parse_value_in_place(char* line, const value_start& found) {
    const std::string_view value = found.value;
    const char* const end = value.data() + value.size();
    const char* quote = found.closing_quote;
    // The path goes right after the name's NUL: "name\0path\0", where the name begins.
    char* name = line + (found.name.data() - line);
    char* path = name + found.name.size() + 1;
    parsed_line parsed;
    char* path_end = nullptr;
    const char* stopped = nullptr;
    if (quote != nullptr && !found.escapes) {
        // Most lines: nothing escaped before the closing quote, nothing to unescape.
        parsed.closed = true;
        const auto size = static_cast<std::size_t>(quote - value.data());
        std::memmove(path, value.data(), size);
        path_end = path + size;
        stopped = quote;
    } else {
        unescaped_value unescaped = unescape_value(value, path);
        parsed.closed = unescaped.closed;
        stopped = unescaped.stopped;
        path_end = unescaped.end;
        // Only a line the writer wrote can go on over the next lines: every special escaped,
        // and nothing else, so that escaping the path again gives the value back.
        if (!parsed.closed && found.begins_as_written && unescaped.escapes_specials) {
            std::size_t specials = 0;
            for (const char* c = path; c != path_end; ++c)
                specials += is_shell_special(*c) ? 1 : 0;
            parsed.continues = specials == unescaped.escapes;
        }
    }
    // Unescaping stops before the quote: what follows it is still the line's own text.
    if (parsed.closed)
        parsed.tail = comment_after_quote(std::string_view(stopped + 1, end));
    *path_end = '\0';
    name[found.name.size()] = '\0';
    parsed.name = std::string_view(name, found.name.size());
    parsed.path = std::string_view(path, static_cast<std::size_t>(path_end - path));
    return parsed;
}

bool never_a_path_piece(std::string_view line) {
    return skip_blanks(line).starts_with('#') || parse_list_key(line);
}

std::optional<path_piece> written_path_piece(std::string_view line) {
    if (never_a_path_piece(line))
        return std::nullopt;
    std::string_view before_quote = line.substr(0, line.size() - (line.ends_with('"') ? 1 : 0));
    bool closes = before_quote.size() < line.size() && is_as_written(before_quote);
    if (!closes && !is_as_written(line))
        return std::nullopt;
    return path_piece{closes ? before_quote : line, closes};
}

char* unescape_piece(std::string_view piece, char* out) {
    return unescape_value(piece, out).end;
}

std::optional<dir_assignment> parse_list_line(std::string_view line) {
    std::string text(line);
    std::optional<value_start> found = find_assignment_value(text);
    if (!found || !found->in_form)
        return std::nullopt;
    parsed_line parsed = parse_value_in_place(text.data(), *found);
    return dir_assignment{std::string(parsed.name), std::string(parsed.path)};
}

std::string format_list_line(const dir_assignment& assignment) {
    return format_list_line(assignment_view{assignment.name, assignment.path});
}

std::string format_list_line(const assignment_view& assignment) {
    std::string line;
    append_list_line(assignment.name, assignment.path, line);
    return line;
}

}  // namespace updater
