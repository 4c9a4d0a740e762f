// SPDX-License-Identifier: MIT
#include "formats/list_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "formats/shell_position.h"

namespace updater {

std::optional<char*> end_of_path_pieces(char* at, char* end) {
    while (at != end) {
        text_line line = line_at(at, end, false);
        // No path holds a NUL byte.
        std::optional<path_piece> piece;
        if (line.text.find('\0') == std::string_view::npos)
            piece = written_path_piece(line.text);
        if (!piece)
            return std::nullopt;
        if (piece->closes)
            return line.next;
        at = line.next;
    }
    return std::nullopt;
}

char* gather_path_pieces(char* path_end, char* at, char* pieces_end) {
    char* out = path_end;
    while (at != pieces_end) {
        text_line line = line_at(at, pieces_end, false);
        // Never none: end_of_path_pieces went this way before.
        std::optional<path_piece> piece = written_path_piece(line.text);
        *out++ = '\n';
        out = unescape_piece(piece ? piece->escaped : std::string_view(), out);
        at = line.next;
    }
    *out = '\0';
    return out;
}

namespace {

bool path_goes_on(std::string_view line, std::string& scratch) {
    // Only a line the writer began whose quote stays open is worth the copy parsing needs.
    std::optional<value_start> found = find_assignment_value(line);
    if (!found || found->closing_quote != nullptr || !found->begins_as_written)
        return false;
    scratch.assign(line);
    found = find_assignment_value(scratch);
    return found && parse_value_in_place(scratch.data(), *found).continues;
}

}  // namespace

bool path_may_go_on(std::string_view line) {
    std::string scratch;
    return path_goes_on(line, scratch);
}

char* end_of_repeated_entry(const text_line& line, char* end, std::string& scratch) {
    if (path_goes_on(line.text, scratch)) {
        if (std::optional<char*> closed = end_of_path_pieces(line.next, end))
            return *closed;
    }
    return line.next;
}

namespace {

// The writer's header at the top of the file, which the writer puts there afresh: its lines
// are held back until they are seen whole, and kept as the user's when they are not.
struct header_match {
    std::size_t matched = 0;  // bytes of the header seen so far
    bool done = false;
};

// True when the line is the header's next one, and so not kept yet.
bool holds_back(header_match& header, std::string_view line) {
    if (header.done)
        return false;
    std::string_view rest = list_file_header.substr(header.matched);
    if (rest.starts_with(line) && rest.size() > line.size() && rest[line.size()] == '\n') {
        header.matched += line.size() + 1;
        header.done = header.matched == list_file_header.size();
        return true;
    }
    return false;
}

// Keeps the header lines held back, once something else comes before the header is whole.
void give_up_header(header_match& header, assignment_list& list) {
    if (header.done)
        return;
    header.done = true;
    if (header.matched > 0)
        list.keep_held(list.size(), kept_kind::as_it_stands,
                       list_file_header.substr(0, header.matched - 1));
}

bool is_unread(kept_kind kind) {
    return kind == kept_kind::not_in_form || kind == kept_kind::given_above;
}

}  // namespace

bool holds_unread_lines(const assignment_list& list) {
    return std::any_of(list.kept_lines().begin(), list.kept_lines().end(),
                       [](const kept_line& line) { return is_unread(line.kind); });
}

namespace {

// The kept record's lines, a unit at a time, each made a comment only where the shell stands
// at the top before it and after it: each line of a line not in form, each later entry of a
// name with the lines of its path.
void settle_record(shell_position& position, const kept_line& record, assignment_list& list) {
    std::string_view text = record.text;
    if (!is_unread(record.kind)) {
        read_shell_lines(position, text);
        list.keep_held(record.element, record.kind, text);
        return;
    }
    while (!text.empty()) {
        const bool from_top = at_top(position);
        std::size_t unit_end = 0;
        for (;;) {
            const std::size_t newline = text.find('\n', unit_end);
            read_shell_line(position, text.substr(unit_end, newline - unit_end));
            unit_end = newline == std::string_view::npos ? text.size() : newline;
            if (newline == std::string_view::npos || record.kind == kept_kind::not_in_form ||
                never_a_path_piece(
                    text.substr(newline + 1, text.find('\n', newline + 1) - newline - 1)))
                break;
            unit_end = newline + 1;
        }
        const kept_kind kind = from_top && at_top(position) ? record.kind : kept_kind::as_it_stands;
        list.keep_held(record.element, kind, text.substr(0, unit_end));
        text.remove_prefix(std::min(unit_end + 1, text.size()));
    }
}

// The lines the writer writes for an entry, as the shell reads them: a rewrite makes every
// entry one of these, and the comments go only where the rewritten list has its top.
void read_entry(shell_position& position, const assignment_view& entry, std::string_view tail,
                std::string& scratch) {
    // Between commands, a line the writer writes is one command, whose path is escaped for its
    // double quotes: only a name the shell would act on can change where it stands.
    if (at_top(position) &&
        entry.name.find_first_of("'\"`$\\(){}<>|&; \t") == std::string_view::npos)
        return;
    scratch.clear();
    // A comment after a path over several lines goes on a line of its own.
    const bool own_line = !tail.empty() && entry.path.find('\n') != std::string_view::npos;
    append_list_line(entry.name, entry.path, scratch, own_line ? std::string_view() : tail);
    // Read without the last line's newline.
    if (own_line)
        scratch.append(tail);
    else
        scratch.pop_back();
    read_shell_lines(position, scratch);
}

using kept_position = std::vector<kept_line>::const_iterator;

bool follows_its_element(kept_kind kind) {
    return kind == kept_kind::tail || kind == kept_kind::unclosed;
}

// Whether the shell reaches the top within the lines of a text.
bool reaches_top_within(shell_position& position, std::string_view text) {
    for (;;) {
        const std::size_t newline = text.find('\n');
        read_shell_line(position, text.substr(0, newline));
        if (at_top(position))
            return true;
        if (newline == std::string_view::npos)
            return false;
        text.remove_prefix(newline + 1);
    }
}

// Whether the shell, where `position` leaves it, reads back to the top before the list ends,
// the list as it was read from the element after `element` and the kept line `next` on.
bool reaches_top(shell_position position, const assignment_list& list, std::size_t element,
                 kept_position next, kept_position end, std::string& scratch) {
    for (std::size_t i = element + 1;; ++i) {
        for (; next != end && next->element == i && !follows_its_element(next->kind); ++next) {
            if (reaches_top_within(position, next->text))
                return true;
        }
        if (i == list.size())
            return false;
        std::string_view tail;
        if (next != end && next->element == i && next->kind == kept_kind::tail)
            tail = (next++)->text;
        if (next != end && next->element == i && next->kind == kept_kind::unclosed) {
            if (reaches_top_within(position, (next++)->text))
                return true;
            continue;
        }
        read_entry(position, list[i], tail, scratch);
        if (at_top(position))
            return true;
    }
}

// Keeps as they stand the lines that would be made comments where a comment breaks the
// construct they stand in, and an entry's line whose quote a shell finds closed lines below,
// where writing the entry afresh would break the construct instead.
void keep_constructs_whole(assignment_list& list) {
    if (std::none_of(list.kept_lines().begin(), list.kept_lines().end(), [](const kept_line& line) {
            return is_unread(line.kind) || line.kind == kept_kind::unclosed;
        }))
        return;
    const std::vector<kept_line> kept = list.take_kept_lines();
    shell_position position;
    std::string scratch;
    // Once the shell never comes back to the top, an unclosed quote is closed where it stands.
    bool never_back = false;
    auto next = kept.cbegin();
    for (std::size_t i = 0;; ++i) {
        for (; next != kept.end() && next->element == i && !follows_its_element(next->kind); ++next)
            settle_record(position, *next, list);
        if (i == list.size())
            break;
        std::string_view tail;
        if (next != kept.end() && next->element == i && next->kind == kept_kind::tail) {
            tail = next->text;
            list.keep_held(i, kept_kind::tail, tail);
            ++next;
        }
        if (next != kept.end() && next->element == i && next->kind == kept_kind::unclosed) {
            const kept_line& line = *next++;
            shell_position ahead = position;
            read_shell_line(ahead, line.text);
            // Its own line may close the quote of a line kept above.
            if (!never_back &&
                (at_top(ahead) || reaches_top(ahead, list, i, next, kept.end(), scratch))) {
                list.keep_held(i, kept_kind::unclosed, line.text);
                position = std::move(ahead);
                continue;
            }
            never_back = true;
        }
        read_entry(position, list[i], tail, scratch);
    }
}

}  // namespace

void read_list_text(std::string text, assignment_list& list) {
    std::string& held = list.hold(std::move(text));
    char* const begin = held.data();
    char* const end = begin + held.size();
    // Counted first, so that neither the list nor its names grow while it is read; a search
    // from newline to newline passes over a long line in one go.
    std::size_t lines = 1;
    for (std::size_t newline = held.find('\n'); newline != std::string::npos;
         newline = held.find('\n', newline + 1))
        ++lines;
    list.reserve(list.size() + lines);
    std::unordered_set<std::string_view> names(lines);
    header_match header;
    auto keep = [&](std::string_view line, kept_kind kind) {
        if (holds_back(header, line))
            return;
        give_up_header(header, list);
        if (kind == kept_kind::as_it_stands && looks_like_assignment(line))
            kind = kept_kind::not_in_form;
        list.keep_held(list.size(), kind, line);
    };
    auto take = [&](const read_assignment& entry) {
        give_up_header(header, list);
        if (!entry.tail.empty())
            list.keep_held(list.size(), kept_kind::tail, entry.tail);
        if (!entry.unclosed_line.empty())
            list.keep(list.size(), kept_kind::unclosed, entry.unclosed_line);
        list.append_held({entry.name, entry.path});
        return true;
    };
    // A name is known from its first line on: parsing the line leaves the name where it was.
    auto repeats = [&](std::string_view name) { return !names.insert(name).second; };
    auto every_line = [](std::string_view) { return true; };
    scan_list_text(begin, end, every_line, take, keep, repeats);
    give_up_header(header, list);
    keep_constructs_whole(list);
}

bool path_reads_back(std::string_view path) {
    std::string line = format_list_line(dir_assignment{"X", std::string(path)});
    assignment_list list;
    read_list_text(std::move(line), list);
    return list.size() == 1 && list[0].path == path;
}

}  // namespace updater
