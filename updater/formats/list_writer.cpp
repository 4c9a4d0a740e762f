// SPDX-License-Identifier: MIT
#include "formats/list_writer.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/list_syntax.h"

namespace updater {

namespace {

// A kept record that is not read, each of its lines as a comment that says why.
void write_unread_record(const kept_line& record, std::string& prefix, const text_sink& put) {
    for (std::string_view lines = record.text;;) {
        const std::size_t newline = lines.find('\n');
        const std::string_view line = lines.substr(0, newline);
        prefix.clear();
        append_unread_prefix(record.kind, line, prefix);
        put(prefix);
        put(line);
        put("\n");
        if (newline == std::string_view::npos)
            break;
        lines.remove_prefix(newline + 1);
    }
}

}  // namespace

void write_list_text(const assignment_list& list, const text_sink& put) {
    put(list_file_header);
    std::string line;  // an assignment's line, or the beginning of a comment
    const std::vector<kept_line>& kept = list.kept_lines();
    auto next_kept = kept.begin();
    // The kept line of `element` of that kind, which comes next when there is one.
    auto take_kept = [&](std::size_t element, kept_kind kind) -> std::optional<std::string_view> {
        if (next_kept == kept.end() || next_kept->element != element || next_kept->kind != kind)
            return std::nullopt;
        return (next_kept++)->text;
    };
    // The user's lines that stand before `element`, and then those at the end.
    auto append_kept_lines = [&](std::size_t element) {
        for (; next_kept != kept.end() && next_kept->element == element &&
               next_kept->kind != kept_kind::tail && next_kept->kind != kept_kind::unclosed;
             ++next_kept) {
            if (next_kept->kind == kept_kind::as_it_stands) {
                put(next_kept->text);
                put("\n");
            } else {
                write_unread_record(*next_kept, line, put);
            }
        }
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        append_kept_lines(i);
        std::string_view tail = take_kept(i, kept_kind::tail).value_or(std::string_view());
        const assignment_view& assignment = list[i];
        if (std::optional<std::string_view> as_read = take_kept(i, kept_kind::unclosed)) {
            // A shell reads on from its open quote: while the path stays, so does the line.
            std::optional<dir_assignment> read = parse_list_line(*as_read);
            if (read && read->path == assignment.path) {
                put(*as_read);
                put("\n");
                continue;
            }
        }
        // After a path over several lines a comment stands on a line of its own, where the
        // reader finds it again.
        std::string_view own_line;
        if (!tail.empty() && assignment.path.find('\n') != std::string_view::npos)
            own_line = std::exchange(tail, {});
        line.clear();
        append_list_line(assignment.name, assignment.path, line, tail);
        put(line);
        if (!own_line.empty()) {
            put(own_line);
            put("\n");
        }
    }
    append_kept_lines(list.size());
}

}  // namespace updater
