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

namespace updater {

bool read_list_lines(int descriptor, assignment_list& list) {
    std::string text;
    const bool whole = read_whole(descriptor, text);
    const int error = errno;
    read_list_text(std::move(text), list);
    errno = error;
    return whole;
}

bool write_list_file(const assignment_list& list, const resolved_target& file,
                     const list_lock& lock) {
    if (!file.resolved() && file.directory_not_made) {
        std::fputs("Can't save homeplaces.dirs, failed to create directory\n", stderr);
        return false;
    }
    const std::string text = list_file_text(list);
    bool saved = false;
    if (file.resolved() && file.exists && !S_ISREG(file.status.st_mode)) {
        saved = write_in_place(file, text);
    } else {
        saved = replace_file(file, 0600, lock, [&text](std::FILE* stream) {
            return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
        });
    }
    if (!saved)
        std::fputs("Can't save homeplaces.dirs\n", stderr);
    return saved;
}

}  // namespace updater
