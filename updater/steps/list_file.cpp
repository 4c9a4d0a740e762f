// SPDX-License-Identifier: MIT
#include "steps/list_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "support/in_place_write.h"
#include "support/line_reader.h"
#include "support/list_replacement.h"
#include "support/run_end.h"

namespace updater {

namespace {

constexpr std::size_t gathered_size = 65536;

}  // namespace

bool read_list_lines(int descriptor, assignment_list& list) {
    std::string text;
    const bool whole = read_whole(descriptor, text);
    const int error = errno;
    read_list_text(std::move(text), list);
    errno = error;
    return whole;
}

step_result write_list_file(const assignment_list& list, const resolved_target& file,
                            const list_lock& lock) {
    if (!file.resolved() && file.directory_not_made)
        return run_end{end_reason::list_directory_not_made};
    bool saved = false;
    if (file.resolved() && file.exists && !S_ISREG(file.status.st_mode)) {
        std::string text;
        write_list_text(list, [&text](std::string_view piece) { text.append(piece); });
        saved = write_in_place(file, text);
    } else {
        saved = replace_file(file, 0600, lock, [&list](std::FILE* stream) {
            // Short pieces gathered into few writes.
            std::string pieces;
            auto write_pieces = [&pieces, stream] {
                std::fwrite(pieces.data(), 1, pieces.size(), stream);
                pieces.clear();
            };
            write_list_text(list, [&](std::string_view piece) {
                if (pieces.size() + piece.size() > gathered_size)
                    write_pieces();
                if (piece.size() > gathered_size)
                    std::fwrite(piece.data(), 1, piece.size(), stream);
                else
                    pieces.append(piece);
            });
            write_pieces();
            return std::ferror(stream) == 0;
        });
    }
    if (!saved)
        return run_end{end_reason::list_not_saved};
    return std::nullopt;
}

}  // namespace updater
