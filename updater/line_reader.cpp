#include "line_reader.h"

#include <stdio_ext.h>
#include <sys/types.h>

#include "regular_file.h"

namespace updater {

file_handle open_for_reading(const std::string& path) {
    file_handle file(open_regular_for_reading(path));
    // One thread reads each file: the stream needs no lock around every line.
    if (file)
        __fsetlocking(file.get(), FSETLOCKING_BYCALLER);
    return file;
}

bool read_line(std::FILE* file, line_buffer& buffer, std::string_view& line) {
    ssize_t got = getline(&buffer.data, &buffer.capacity, file);
    if (got <= 0)
        return false;
    if (buffer.data[got - 1] == '\n')
        buffer.data[got - 1] = '\0';
    // Every text of the updater is a C text: a NUL byte ends the line's text.
    line = std::string_view(buffer.data);
    return true;
}

}  // namespace updater
