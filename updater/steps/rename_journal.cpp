// SPDX-License-Identifier: MIT
#include "steps/rename_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "support/files_beside.h"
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

// One read, again when a signal broke it off.
ssize_t read_some(int descriptor, char* buffer, std::size_t size) {
    ssize_t got = 0;
    do {
        got = read(descriptor, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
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
    const resolved_target journal = resolve_beside(target.list, rename_journal_name);
    return replace_file(journal, journal_mode, target.lock, [moves](std::FILE* file) {
        bool written = std::fputs(std::string(journal_header).c_str(), file) != EOF;
        for (const folder_move& move : moves)
            written = written && write_field(file, move.name) && write_field(file, move.old_path) &&
                      write_field(file, move.new_path);
        return written;
    });
}

void report_journal_left(const rename_journal& journal, std::string_view reason) {
    std::fprintf(stderr, "Leaving %s as it is: %.*s\n", journal.path.c_str(),
                 static_cast<int>(reason.size()), reason.data());
}

rename_journal read_rename_journal(const list_target& target) {
    rename_journal found;
    const resolved_target journal = resolve_beside(target.list, rename_journal_name);
    if (!journal.resolved() || !journal.exists)
        return found;
    found.present = true;
    found.path = journal.path_beside(journal.name);
    if (!S_ISREG(journal.status.st_mode)) {
        report_journal_left(found, "it is not a regular file");
        return found;
    }
    file_descriptor file = open_regular_for_reading_at(journal.directory.number, journal.name);
    struct stat status {};
    if (!file.is_open() || fstat(file.number, &status) != 0) {
        report_journal_left(found, "it cannot be read");
        return found;
    }
    // Another user's moves are theirs to make, never the user's.
    if (!has_trusted_owner(status)) {
        report_journal_left(found, "it belongs to another user");
        return found;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = read_some(file.number, buffer, sizeof buffer);
        if (got < 0) {
            report_journal_left(found, "it cannot be read");
            return found;
        }
        if (got == 0 || text.size() >= longest_journal)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    std::optional<std::vector<folder_move>> moves;
    if (text.size() < longest_journal)
        moves = parse_journal(text);
    if (!moves) {
        report_journal_left(found, "it is no journal of renamed folders");
        return found;
    }
    found.read = true;
    found.moves = std::move(*moves);
    return found;
}

bool rename_journal_lies_beside(const list_target& target) {
    const resolved_target& list = target.list;
    struct stat status {};
    return list.resolved() && (fstatat(list.directory.number, rename_journal_name.data(), &status,
                                       AT_SYMLINK_NOFOLLOW) == 0 ||
                               errno != ENOENT);
}

void remove_rename_journal(const list_target& target) {
    const resolved_target journal = resolve_beside(target.list, rename_journal_name);
    if (!journal.resolved() || !journal.exists || !S_ISREG(journal.status.st_mode) ||
        !has_trusted_owner(journal.status))
        return;
    if (unlinkat(journal.directory.number, journal.name.c_str(), 0) == 0)
        sync_directory(journal.directory.number);
}

}  // namespace updater
