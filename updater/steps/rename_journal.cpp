// SPDX-License-Identifier: MIT
#include "steps/rename_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/list_replacement.h"
#include "support/regular_file.h"

namespace updater {

namespace {

// A first line, then name, old path and new path, each ended by a NUL byte, which no path
// can hold.
constexpr std::string_view journal_header = "xdg-homeplaces-update renames 1\n";
constexpr mode_t journal_mode = 0600;
// Larger than any journal a list of names could need.
constexpr std::size_t longest_journal = std::size_t{64} << 20;

// The journal's place: the directory the list is replaced in, which the run resolved.
resolved_target journal_beside(const resolved_target& list) {
    resolved_target journal;
    journal.error = list.error;
    if (!list.resolved())
        return journal;
    journal.directory = file_descriptor(fcntl(list.directory.number, F_DUPFD_CLOEXEC, 0));
    if (!journal.directory.is_open()) {
        journal.error = errno;
        return journal;
    }
    journal.name = rename_journal_name;
    journal.directory_text = list.directory_text;
    journal.directory_status = list.directory_status;
    journal.exists = fstatat(journal.directory.number, journal.name.c_str(), &journal.status,
                             AT_SYMLINK_NOFOLLOW) == 0;
    return journal;
}

bool write_field(std::FILE* file, std::string_view field) {
    return std::fwrite(field.data(), 1, field.size(), file) == field.size() &&
           std::fputc('\0', file) != EOF;
}

// The next NUL-ended field of `text`, taken off its front.
std::optional<std::string> take_field(std::string_view& text) {
    std::size_t end = text.find('\0');
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string field(text.substr(0, end));
    text.remove_prefix(end + 1);
    return field;
}

std::optional<std::vector<folder_move>> parse_journal(std::string_view text) {
    if (!text.starts_with(journal_header))
        return std::nullopt;
    text.remove_prefix(journal_header.size());
    std::vector<folder_move> moves;
    while (!text.empty()) {
        std::optional<std::string> name = take_field(text);
        std::optional<std::string> old_path = take_field(text);
        std::optional<std::string> new_path = take_field(text);
        if (!new_path || !old_path->starts_with('/') || !new_path->starts_with('/'))
            return std::nullopt;
        moves.push_back({std::move(*name), std::move(*old_path), std::move(*new_path)});
    }
    return moves;
}

}  // namespace

bool write_rename_journal(const list_target& target, std::span<const folder_move> moves) {
    const resolved_target journal = journal_beside(target.list);
    return replace_file(journal, journal_mode, target.lock, [moves](std::FILE* file) {
        bool written = std::fputs(std::string(journal_header).c_str(), file) != EOF;
        for (const folder_move& move : moves)
            written = written && write_field(file, move.name) && write_field(file, move.old_path) &&
                      write_field(file, move.new_path);
        return written;
    });
}

std::optional<std::vector<folder_move>> read_rename_journal(const list_target& target) {
    const resolved_target journal = journal_beside(target.list);
    if (!journal.resolved() || !journal.exists)
        return std::nullopt;
    file_descriptor file = open_regular_for_reading_at(journal.directory.number, journal.name);
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while (file.is_open() && text.size() < longest_journal &&
           ((got = read(file.number, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))) {
        if (got > 0)
            text.append(buffer, static_cast<std::size_t>(got));
    }
    std::optional<std::vector<folder_move>> moves = parse_journal(text);
    if (!moves) {
        std::fprintf(stderr, "Ignoring %s, which is no journal of renamed folders\n",
                     journal.path_beside(journal.name).c_str());
        moves.emplace();
    }
    return moves;
}

bool rename_journal_lies_beside(const list_target& target) {
    const resolved_target& list = target.list;
    struct stat status {};
    return list.resolved() && (fstatat(list.directory.number, rename_journal_name.data(), &status,
                                       AT_SYMLINK_NOFOLLOW) == 0 ||
                               errno != ENOENT);
}

void remove_rename_journal(const list_target& target) {
    const resolved_target journal = journal_beside(target.list);
    if (!journal.resolved())
        return;
    if (unlinkat(journal.directory.number, journal.name.c_str(), 0) == 0)
        sync_directory(journal.directory.number);
}

}  // namespace updater
