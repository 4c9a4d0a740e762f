// SPDX-License-Identifier: MIT
#include "formats/list_writer.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/list_syntax.h"
#include "support/list_replacement.h"

namespace updater {

namespace {

void report_save_failure() {
    std::fputs("Can't save homeplaces.dirs\n", stderr);
}

// The stream's buffer: a few large writes however short the lines.
constexpr std::size_t output_buffer_size = 65536;
// A line longer than this goes out a run at a time, never copied whole.
constexpr std::size_t line_room = 4096;

bool write_lines(std::FILE* file, const assignment_list& assignments) {
    // One thread writes the file: the stream needs no lock around every write.
    __fsetlocking(file, FSETLOCKING_BYCALLER);
    auto buffer = std::make_unique_for_overwrite<char[]>(output_buffer_size);
    std::setvbuf(file, buffer.get(), _IOFBF, output_buffer_size);
    auto write_text = [file](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), file);
    };
    write_text(list_file_header);
    const std::vector<kept_line>& kept = assignments.kept_lines();
    auto next_kept = kept.begin();
    std::string line;    // an assignment's line
    std::string prefix;  // the beginning of a comment
    // The user's lines that stand before `element`, and then those at the end; those that are
    // not read, each as a comment that says why.
    auto write_kept_lines = [&](std::size_t element) {
        for (; next_kept != kept.end() && next_kept->element == element &&
               next_kept->kind != kept_kind::tail && next_kept->kind != kept_kind::unclosed;
             ++next_kept) {
            if (next_kept->kind == kept_kind::as_it_stands) {
                write_text(next_kept->text);
                write_text("\n");
                continue;
            }
            for (std::string_view text = next_kept->text;;) {
                const std::size_t newline = text.find('\n');
                prefix.clear();
                append_unread_prefix(next_kept->kind, text.substr(0, newline), prefix);
                write_text(prefix);
                write_text(text.substr(0, newline));
                write_text("\n");
                if (newline == std::string_view::npos)
                    break;
                text.remove_prefix(newline + 1);
            }
        }
    };
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        write_kept_lines(i);
        std::string_view tail;
        if (next_kept != kept.end() && next_kept->element == i &&
            next_kept->kind == kept_kind::tail)
            tail = (next_kept++)->text;
        assignment_view assignment = assignments[i];
        if (next_kept != kept.end() && next_kept->element == i &&
            next_kept->kind == kept_kind::unclosed) {
            // A shell reads on from its open quote: while the path stays, so does the line.
            const std::string_view as_read = (next_kept++)->text;
            std::optional<dir_assignment> read = parse_list_line(as_read);
            if (read && read->path == assignment.path) {
                write_text(as_read);
                write_text("\n");
                continue;
            }
        }
        // After a path over several lines a comment stands on a line of its own, where the
        // reader finds it again.
        std::string_view own_line;
        if (!tail.empty() && assignment.path.find('\n') != std::string_view::npos)
            own_line = std::exchange(tail, {});
        if (assignment.name.size() + assignment.path.size() + tail.size() > line_room) {
            write_list_line(assignment.name, assignment.path_text(), write_text, tail);
        } else {
            // Built whole where it has room, in storage that only grows, and written at once.
            const std::size_t room = list_line_room(assignment.name, assignment.path.size(), tail);
            if (line.size() < room)
                line.resize(room);
            const char* end =
                put_list_line(line.data(), assignment.name, assignment.path_text(), tail);
            write_text(std::string_view(line.data(), static_cast<std::size_t>(end - line.data())));
        }
        if (!own_line.empty()) {
            write_text(own_line);
            write_text("\n");
        }
    }
    write_kept_lines(assignments.size());
    // A failed write leaves the stream's error set; the buffer must outlive the flush.
    bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    std::setvbuf(file, nullptr, _IONBF, 0);
    return written;
}

// Into a stream on `descriptor`, which the stream closes.
bool write_into_descriptor(int descriptor, const assignment_list& assignments) {
    std::FILE* file = descriptor >= 0 ? fdopen(descriptor, "w") : nullptr;
    if (file == nullptr) {
        if (descriptor >= 0)
            close(descriptor);
        return false;
    }
    bool written = write_lines(file, assignments);
    return std::fclose(file) == 0 && written;
}

// Into a terminal, a pipe or a device, which a rename would take away from everyone else,
// and only into the one that was looked at.
bool write_into(const resolved_target& target, const assignment_list& assignments) {
    if (target.own_descriptor >= 0)
        return write_into_descriptor(fcntl(target.own_descriptor, F_DUPFD_CLOEXEC, 0), assignments);
    if (!has_trusted_owner(target.status))
        return false;
    int descriptor = openat(target.directory.number, target.name.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (descriptor >= 0 &&
        (fstat(descriptor, &opened) != 0 || opened.st_dev != target.status.st_dev ||
         opened.st_ino != target.status.st_ino)) {
        close(descriptor);
        return false;
    }
    return write_into_descriptor(descriptor, assignments);
}

}  // namespace

bool write_list_file(const assignment_list& list, const resolved_target& file,
                     const list_lock& lock) {
    if (!file.resolved() && file.directory_not_made) {
        std::fputs("Can't save homeplaces.dirs, failed to create directory\n", stderr);
        return false;
    }
    bool saved = false;
    if (file.resolved() && file.exists && !S_ISREG(file.status.st_mode)) {
        saved = write_into(file, list);
    } else {
        saved = replace_file(file, 0600, lock,
                             [&list](std::FILE* stream) { return write_lines(stream, list); });
    }
    if (!saved)
        report_save_failure();
    return saved;
}

}  // namespace updater
