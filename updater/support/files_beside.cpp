// SPDX-License-Identifier: MIT
#include "support/files_beside.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "support/text_utilities.h"

namespace updater {

namespace {

constexpr std::string_view temporary_infix = ".tmp-";

}  // namespace

std::string lock_name_for(std::string_view name) {
    return join_text(".", name, ".lock");
}

std::string temporary_name_for(std::string_view name, std::string_view unique) {
    return join_text(".", name, temporary_infix, unique);
}

bool is_temporary_name_for(std::string_view entry, std::string_view name, std::size_t unique_length,
                           bool (*is_unique)(char)) {
    if (!entry.starts_with('.'))
        return false;
    entry.remove_prefix(1);
    if (!entry.starts_with(name))
        return false;
    entry.remove_prefix(name.size());
    if (!entry.starts_with(temporary_infix))
        return false;
    entry.remove_prefix(temporary_infix.size());
    return entry.size() == unique_length && std::all_of(entry.begin(), entry.end(), is_unique);
}

resolved_target resolve_beside(const resolved_target& file, std::string_view name) {
    resolved_target beside;
    beside.error = file.error;
    if (!file.resolved())
        return beside;
    beside.directory = file_descriptor(fcntl(file.directory.number, F_DUPFD_CLOEXEC, 0));
    if (!beside.directory.is_open()) {
        beside.error = errno;
        return beside;
    }
    beside.name = name;
    beside.directory_text = file.directory_text;
    beside.directory_status = file.directory_status;
    beside.exists = fstatat(beside.directory.number, beside.name.c_str(), &beside.status,
                            AT_SYMLINK_NOFOLLOW) == 0;
    return beside;
}

}  // namespace updater
