// SPDX-License-Identifier: MIT
#include "formats/shell_position.h"

#include <algorithm>
#include <utility>

namespace updater {

namespace {

using construct = shell_construct;

bool is_quoting(construct kind) {
    return kind == construct::single_quote || kind == construct::double_quote ||
           kind == construct::backquote || kind == construct::parameter;
}

// Where a plain word ends: at a blank, an operator, a quote, an escape or an expansion.
bool ends_a_word(char c) {
    constexpr std::string_view stops = " \t;&|<>()'\"`\\$";
    return stops.find(c) != std::string_view::npos || c == '\0';
}

// Where a word ends as a whole: at a blank, an operator or the line's end.
bool ends_a_whole_word(std::string_view line, std::size_t at) {
    constexpr std::string_view stops = " \t;&|<>()";
    return at == line.size() || stops.find(line[at]) != std::string_view::npos;
}

struct line_reading {
    shell_position& position;
    std::string_view line;
    std::size_t at = 0;
    bool operator_last = false;    // the line's last token so far is "&&", "||" or "|"
    bool escaped_newline = false;  // the line ends in a backslash outside every quote
    bool awaits_body = false;      // the line's last token so far ends a function's name
};

construct* top_of(shell_position& position) {
    return position.open.empty() ? nullptr : &position.open.back();
}

void lose(shell_position& position) {
    position.lost = true;
}

// The word after "<<": quotes and backslashes go, as the shell takes them away.
void take_here_document(line_reading& r, bool strip_tabs) {
    const std::string_view line = r.line;
    while (r.at < line.size() && (line[r.at] == ' ' || line[r.at] == '\t'))
        ++r.at;
    std::string delimiter;
    constexpr std::string_view stops = " \t;&|<>()";
    char quote = '\0';  // the quote the word is within, if any
    while (r.at < line.size() &&
           (quote != '\0' || stops.find(line[r.at]) == std::string_view::npos)) {
        const char c = line[r.at++];
        if (quote != '\0' && c == quote)
            quote = '\0';
        else if (quote == '\0' && (c == '\'' || c == '"'))
            quote = c;
        else if (quote != '\'' && c == '\\' && r.at < line.size())
            delimiter += line[r.at++];
        else
            delimiter += c;
    }
    if (quote != '\0') {
        lose(r.position);
        return;
    }
    if (delimiter.empty()) {
        lose(r.position);
        return;
    }
    r.position.pending.push_back({std::move(delimiter), strip_tabs});
}

// A reserved word where one counts; false when the word is none.
bool take_reserved_word(shell_position& position, std::string_view word) {
    std::vector<construct>& open = position.open;
    const construct* top = open.empty() ? nullptr : &open.back();
    auto expect = [&](construct kind) {
        if (top == nullptr || *top != kind)
            lose(position);
    };
    auto close = [&](construct kind) {
        expect(kind);
        if (!position.lost)
            open.pop_back();
        position.command_start = false;
    };
    if (word == "if") {
        open.push_back(construct::conditional);
    } else if (word == "then" || word == "else" || word == "elif") {
        expect(construct::conditional);
    } else if (word == "fi") {
        close(construct::conditional);
        return true;
    } else if (word == "while" || word == "until") {
        open.push_back(construct::loop);
    } else if (word == "for" || word == "select") {
        open.push_back(construct::loop);
        position.command_start = false;
        return true;
    } else if (word == "do") {
        expect(construct::loop);
    } else if (word == "done") {
        close(construct::loop);
        return true;
    } else if (word == "case") {
        open.push_back(construct::case_subject);
        position.command_start = false;
        return true;
    } else if (word == "{") {
        open.push_back(construct::brace);
    } else if (word == "}") {
        close(construct::brace);
        return true;
    } else if (word == "esac") {
        // After the last command of a case, which needs no ";;".
        close(construct::case_body);
        return true;
    } else if (word == "function") {
        // Functions of one shell only.
        lose(position);
        return true;
    } else if (word != "!") {
        return false;
    }
    position.command_start = true;
    return true;
}

// A word from r.at on, up to the first character that ends a plain one.
void take_word(line_reading& r) {
    shell_position& position = r.position;
    const std::string_view line = r.line;
    std::size_t end = r.at;
    while (end < line.size() && !ends_a_word(line[end]))
        ++end;
    const std::string_view word = line.substr(r.at, end - r.at);
    const bool whole = !position.in_word && ends_a_whole_word(line, end);
    r.at = end;
    r.operator_last = false;
    r.awaits_body = false;
    construct* top = top_of(position);
    if (whole && top != nullptr && *top == construct::case_subject) {
        if (word == "in")
            *top = construct::case_pattern;
        return;
    }
    if (whole && top != nullptr && *top == construct::case_pattern) {
        if (word == "esac") {
            position.open.pop_back();
            position.command_start = false;
        }
        return;
    }
    if (whole && position.command_start && take_reserved_word(position, word))
        return;
    position.in_word = true;
    position.command_start = false;
}

// One step within a quote: a character, an escape, or a construct opened or closed.
void step_in_quote(line_reading& r, construct kind) {
    shell_position& position = r.position;
    const std::string_view line = r.line;
    const char c = line[r.at];
    if (kind == construct::single_quote) {
        const std::size_t quote = line.find('\'', r.at);
        r.at = quote == std::string_view::npos ? line.size() : quote + 1;
        if (quote != std::string_view::npos)
            position.open.pop_back();
        return;
    }
    ++r.at;
    const bool next_is = r.at < line.size();
    if (c == '\\') {
        r.at = std::min(r.at + 1, line.size());
    } else if ((kind == construct::double_quote && c == '"') ||
               (kind == construct::backquote && c == '`') ||
               (kind == construct::parameter && c == '}')) {
        position.open.pop_back();
    } else if (kind != construct::double_quote && c == '\'') {
        position.open.push_back(construct::single_quote);
    } else if (kind != construct::double_quote && c == '"') {
        position.open.push_back(construct::double_quote);
    } else if (kind != construct::backquote && c == '`') {
        position.open.push_back(construct::backquote);
    } else if (c == '$' && next_is && line[r.at] == '(') {
        ++r.at;
        position.open.push_back(construct::substitution);
        position.command_start = true;
        position.in_word = false;
    } else if (c == '$' && next_is && line[r.at] == '{') {
        ++r.at;
        position.open.push_back(construct::parameter);
    }
}

// Whether the two characters at r.at are `pair`.
bool pair_at(const line_reading& r, std::string_view pair) {
    return r.line.substr(r.at, pair.size()) == pair;
}

// An operator or separator from r.at on.
void take_operator(line_reading& r) {
    shell_position& position = r.position;
    const char c = r.line[r.at];
    construct* top = top_of(position);
    const bool in_pattern = top != nullptr && *top == construct::case_pattern;
    position.in_word = false;
    r.operator_last = false;
    r.awaits_body = false;
    if (c == '(') {
        ++r.at;
        if (!in_pattern) {
            position.open.push_back(construct::group);
            position.command_start = true;
        }
    } else if (c == ')') {
        ++r.at;
        if (in_pattern) {
            *top = construct::case_body;
            position.command_start = true;
        } else if (top != nullptr &&
                   (*top == construct::group || *top == construct::substitution)) {
            const bool substitution = *top == construct::substitution;
            position.open.pop_back();
            position.in_word = substitution;
            position.command_start = false;
            // "name()" with nothing between the parentheses: a function's body follows.
            const std::size_t before =
                r.at < 2 ? std::string_view::npos : r.line.find_last_not_of(" \t", r.at - 2);
            if (!substitution && before != std::string_view::npos && r.line[before] == '(') {
                position.command_start = true;
                r.awaits_body = true;
            }
        } else {
            lose(position);
        }
    } else if (c == ';') {
        if (pair_at(r, ";;") || pair_at(r, ";&")) {
            r.at += pair_at(r, ";;&") ? 3 : 2;
            if (top != nullptr && *top == construct::case_body)
                *top = construct::case_pattern;
            else
                lose(position);
        } else {
            ++r.at;
            position.command_start = true;
        }
    } else if (c == '&' || c == '|') {
        if (in_pattern && c == '|') {
            ++r.at;
            return;
        }
        const bool doubled = r.at + 1 < r.line.size() && r.line[r.at + 1] == c;
        r.at += doubled || pair_at(r, "|&") ? 2 : 1;
        r.operator_last = doubled || c == '|';
        position.command_start = true;
    } else if (pair_at(r, "<<<")) {
        r.at += 3;
    } else if (pair_at(r, "<<")) {
        r.at += 2;
        const bool strip_tabs = r.at < r.line.size() && r.line[r.at] == '-';
        r.at += strip_tabs ? 1 : 0;
        take_here_document(r, strip_tabs);
    } else {
        // < > and the redirections made of them; ">|" is one.
        ++r.at;
        if (c == '>' && r.at < r.line.size() && r.line[r.at] == '|')
            ++r.at;
    }
}

// One step between commands or within one.
void step_in_commands(line_reading& r) {
    shell_position& position = r.position;
    const std::string_view line = r.line;
    const char c = line[r.at];
    switch (c) {
        case ' ':
        case '\t':
            ++r.at;
            position.in_word = false;
            return;
        case '\0':
            ++r.at;
            return;
        case '#':
            if (!position.in_word) {
                r.at = line.size();
                return;
            }
            take_word(r);
            return;
        case '\\':
            if (r.at + 1 == line.size()) {
                r.escaped_newline = true;
                r.at = line.size();
                return;
            }
            r.at += 2;
            break;
        case '\'':
        case '"':
        case '`':
            ++r.at;
            position.open.push_back(c == '\''  ? construct::single_quote
                                    : c == '"' ? construct::double_quote
                                               : construct::backquote);
            break;
        case '$':
            ++r.at;
            if (r.at < line.size() && line[r.at] == '(') {
                ++r.at;
                position.open.push_back(construct::substitution);
                position.command_start = true;
                position.in_word = false;
                r.operator_last = false;
                return;
            }
            if (r.at < line.size() && line[r.at] == '{') {
                ++r.at;
                position.open.push_back(construct::parameter);
            }
            break;
        case ';':
        case '&':
        case '|':
        case '<':
        case '>':
        case '(':
        case ')':
            take_operator(r);
            return;
        default:
            take_word(r);
            return;
    }
    position.in_word = true;
    position.command_start = false;
    r.operator_last = false;
    r.awaits_body = false;
}

}  // namespace

bool at_top(const shell_position& position) {
    return !position.lost && position.open.empty() && position.pending.empty() &&
           position.bodies.empty() && !position.goes_on;
}

void read_shell_line(shell_position& position, std::string_view line) {
    if (position.lost)
        return;
    if (!position.bodies.empty()) {
        const here_document& body = position.bodies.front();
        std::string_view text = line;
        if (body.strip_tabs)
            text.remove_prefix(std::min(text.find_first_not_of('\t'), text.size()));
        if (text == body.delimiter)
            position.bodies.erase(position.bodies.begin());
        return;
    }
    line_reading r{position, line};
    while (r.at < line.size() && !position.lost) {
        const construct* top = top_of(position);
        if (top != nullptr && is_quoting(*top))
            step_in_quote(r, *top);
        else
            step_in_commands(r);
    }
    if (position.lost)
        return;
    const construct* top = top_of(position);
    if (top != nullptr && is_quoting(*top)) {
        position.goes_on = false;
        return;
    }
    position.goes_on = r.escaped_newline || r.operator_last || r.awaits_body;
    if (r.escaped_newline)
        return;
    position.in_word = false;
    position.command_start = true;
    if (!position.pending.empty())
        position.bodies = std::exchange(position.pending, {});
}

void read_shell_lines(shell_position& position, std::string_view text) {
    for (;;) {
        const std::size_t newline = text.find('\n');
        read_shell_line(position, text.substr(0, newline));
        if (newline == std::string_view::npos)
            return;
        text.remove_prefix(newline + 1);
    }
}

}  // namespace updater
