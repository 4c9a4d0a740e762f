// SPDX-License-Identifier: MIT
#include "line_reader.h"

#include <stdio_ext.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>

#include "memory_refusal.h"
#include "regular_file.h"

namespace updater {

namespace {

file_handle prepared_for_reading(std::FILE* stream) {
    file_handle file(stream);
    if (!file && errno == ENOMEM)
        out_of_memory();
    // One thread reads each file: the stream needs no lock around every line.
    if (file)
        __fsetlocking(file.get(), FSETLOCKING_BYCALLER);
    return file;
}

}  // namespace

file_handle open_for_reading(const std::string& path, bool follow_links) {
    return prepared_for_reading(open_regular_for_reading(path, follow_links));
}

file_handle open_for_reading_at(int directory, const std::string& name) {
    return prepared_for_reading(open_regular_for_reading_at(directory, name));
}

bool read_line(std::FILE* file, line_buffer& buffer, std::string_view& line) {
    // Cleared first, since getline leaves errno alone at a plain end of file and an older value
    // would pass for this read's.
    errno = 0;
    ssize_t got = getline(&buffer.data, &buffer.capacity, file);
    if (got < 0 && errno == ENOMEM && !std::feof(file))
        out_of_memory();
    if (got <= 0)
        return false;
    if (buffer.data[got - 1] == '\n')
        buffer.data[got - 1] = '\0';
    // Every text of the updater is a C text: a NUL byte ends the line's text.
    line = std::string_view(buffer.data);
    return true;
}

void reserve_room(line_buffer& buffer, std::size_t size) {
    if (size <= buffer.capacity)
        return;
    // At least half as much again, so that a run of small requests rarely copies: from 100 bytes,
    // asking for 120 gives 150 and asking for 400 gives 400.
    std::size_t capacity = std::max(size, buffer.capacity + buffer.capacity / 2);
    void* grown = std::realloc(buffer.data, capacity);
    if (grown == nullptr)
        out_of_memory();
    // The bytes may have moved, so views into the old storage, such as a line_source's `last`, end
    // here.
    buffer.data = static_cast<char*>(grown);
    buffer.capacity = capacity;
}

bool next_line(line_source& source, std::string_view& line) {
    // Given again once, without touching the file.
    if (source.handed_back) {
        source.handed_back = false;
        line = source.last;
        return true;
    }
    if (!read_line(source.file, source.buffer, source.last))
        return false;
    line = source.last;
    return true;
}

void release_line(line_source& source) {
    std::free(source.buffer.data);
    // With null and zero the next getline allocates afresh, and the destructor frees nothing
    // twice.
    source.buffer.data = nullptr;
    source.buffer.capacity = 0;
    source.last = {};
}

void hand_back(line_source& source) {
    // One line deep: a second call before next_line changes nothing.
    source.handed_back = true;
}

}  // namespace updater
