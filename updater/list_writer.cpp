// SPDX-License-Identifier: MIT
#include "list_writer.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list_replacement.h"
#include "list_syntax.h"

namespace updater {

namespace {

void report_save_failure() {
    std::fputs("Can't save homeplaces.dirs\n", stderr);
}

constexpr std::size_t chunk_size = 16384;
// Written out while a line of this length still fits, so that the chunk rarely grows.
constexpr std::size_t line_room = 4096;

// Lines gathered into chunks of about chunk_size, each written with one call.
struct chunked_output {
    std::FILE* file;
    std::string chunk;
    bool failed = false;
};

void write_out(chunked_output& out, std::string_view text) {
    if (!out.failed && std::fwrite(text.data(), 1, text.size(), out.file) != text.size())
        out.failed = true;
}

void flush_chunk(chunked_output& out) {
    write_out(out, out.chunk);
    out.chunk.clear();
}

// Appends to the chunk; a text longer than a chunk goes out directly, never copied whole.
void put(chunked_output& out, std::string_view text) {
    if (out.chunk.size() + text.size() > chunk_size)
        flush_chunk(out);
    if (text.size() > chunk_size) {
        write_out(out, text);
    } else {
        out.chunk.append(text);
    }
}

bool write_lines(std::FILE* file, const assignment_list& assignments) {
    // One thread writes the file: the stream needs no lock around every write, and no buffer
    // of its own beside the chunks.
    __fsetlocking(file, FSETLOCKING_BYCALLER);
    std::setvbuf(file, nullptr, _IONBF, 0);
    chunked_output out{file, std::string(list_file_header)};
    out.chunk.reserve(chunk_size);
    const std::vector<kept_line>& kept = assignments.kept_lines();
    auto next_kept = kept.begin();
    // The user's lines that stand before `element`, and then those at the end.
    auto put_kept_lines = [&](std::size_t element) {
        for (; next_kept != kept.end() && next_kept->element == element && !next_kept->tail;
             ++next_kept) {
            put(out, next_kept->text);
            put(out, "\n");
        }
    };
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        put_kept_lines(i);
        std::string_view tail;
        if (next_kept != kept.end() && next_kept->element == i && next_kept->tail)
            tail = (next_kept++)->text;
        assignment_view assignment = assignments[i];
        // After a path over several lines a comment stands on a line of its own, where the
        // reader finds it again.
        std::string_view own_line;
        if (!tail.empty() && assignment.path.find('\n') != std::string_view::npos)
            own_line = std::exchange(tail, {});
        if (assignment.name.size() + assignment.path.size() + tail.size() > line_room) {
            // Put out a run at a time: a long path or name is never held twice in memory.
            put_list_line(
                assignment.name, assignment.path_text(),
                [&out](std::string_view text) { put(out, text); }, tail);
        } else {
            append_list_line(assignment.name, assignment.path_text(), out.chunk, tail);
            if (out.chunk.size() > chunk_size - line_room)
                flush_chunk(out);
        }
        if (!own_line.empty()) {
            put(out, own_line);
            put(out, "\n");
        }
    }
    put_kept_lines(assignments.size());
    flush_chunk(out);
    return !out.failed && std::fflush(file) == 0;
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

bool write_list_file(const run_state& run, const list_target& target) {
    // A list that was not read whole would lose the user's lines.
    if (run.list_unreadable && !target.dummy) {
        report_save_failure();
        return false;
    }
    const resolved_target& written = target.written();
    if (!written.resolved() && written.directory_not_made) {
        std::fputs("Can't save homeplaces.dirs, failed to create directory\n", stderr);
        return false;
    }
    bool saved = false;
    if (written.resolved() && written.exists && !S_ISREG(written.status.st_mode)) {
        saved = write_into(written, run.current_assignments);
    } else {
        saved = replace_file(written, 0600, target.lock, [&run](std::FILE* file) {
            return write_lines(file, run.current_assignments);
        });
    }
    if (!saved)
        report_save_failure();
    return saved;
}

}  // namespace updater
