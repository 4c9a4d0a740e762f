#include "list_file.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "configuration_search.h"
#include "line_reader.h"
#include "list_replacement.h"
#include "run_state.h"
#include "text_utilities.h"

namespace updater {

const std::string_view list_file_header =
    "# This file is written by xdg-homeplaces-update\n"
    "# If you want to change or add directories, just edit the line you're\n"
    "# interested in. All local changes will be retained on the next run\n"
    "# Format is XDG_xxx_DIR=\"$HOME/yyy\", where yyy is a shell-escaped\n"
    "# homedir-relative path, or XDG_xxx_DIR=\"/yyy\", where /yyy is an\n"
    "# absolute path. No other format is supported.\n"
    "# \n";

namespace {

constexpr std::string_view name_suffix = "_DIR";

// The characters the shell would act on inside double quotes.
constexpr const char* shell_specials = "\\`$\"";

struct list_key {
    std::string_view name;
    std::string_view rest;  // from the blank or '=' after the key
};

// The key of a line that begins like an assignment: XDG_, a name, _DIR, a blank or '='.
std::optional<list_key> parse_list_key(std::string_view line) {
    line = skip_blanks(line);
    if (!line.starts_with("XDG_"))
        return std::nullopt;
    line.remove_prefix(4);
    // The key ends at the first '=' or blank, each found with one memchr.
    std::size_t end_of_key = line.find('=');
    for (char blank : {' ', '\t'})
        end_of_key = std::min(end_of_key, line.substr(0, end_of_key).find(blank));
    if (end_of_key == std::string_view::npos)
        return std::nullopt;
    std::string_view key = line.substr(0, end_of_key);
    if (key.size() <= name_suffix.size() || !key.ends_with(name_suffix))
        return std::nullopt;
    return list_key{key.substr(0, key.size() - name_suffix.size()), line.substr(end_of_key)};
}

// The first `c` in [first, last), or last.
const char* find_byte(const char* first, const char* last, char c) {
    if (first == last)
        return last;
    const void* found = std::memchr(first, c, static_cast<std::size_t>(last - first));
    return found != nullptr ? static_cast<const char*>(found) : last;
}

// Appends the value up to its first unescaped double quote, unescaped, a run at a time;
// false when the text ends first.
bool append_unescaped(std::string_view value, std::string& path) {
    std::size_t written = path.size();
    path.resize(written + value.size());  // unescaping never lengthens
    char* out = path.data() + written;
    const char* in = value.data();
    const char* const end = in + value.size();
    const char* quote = find_byte(in, end, '"');
    bool closed = false;
    for (;;) {
        const char* backslash = find_byte(in, quote, '\\');
        std::copy(in, backslash, out);
        out += backslash - in;
        if (backslash == quote) {
            closed = quote != end;
            break;
        }
        if (backslash + 1 == end) {
            *out++ = '\\';  // a final backslash escapes nothing and stays
            break;
        }
        *out++ = backslash[1];
        in = backslash + 2;
        if (backslash + 1 == quote)
            quote = find_byte(in, end, '"');
    }
    path.resize(static_cast<std::size_t>(out - path.data()));
    return closed;
}

// Appends the path with a backslash before every shell special, a run at a time.
void append_escaped(const char* path, std::string& line) {
    for (;;) {
        std::size_t run = std::strcspn(path, shell_specials);
        line.append(path, run);
        path += run;
        if (*path == '\0')
            return;
        line += '\\';
        line += *path++;
    }
}

void append_list_line(std::string_view name, const char* path, std::string& line) {
    line.append("XDG_").append(name).append("_DIR=\"");
    if (*path != '/')
        line.append("$HOME/");
    append_escaped(path, line);
    line.append("\"\n");
}

// The name of an assignment line, its value unescaped into `path`, and in `closed` whether its
// closing quote was there.
std::optional<std::string_view> parse_assignment_line(std::string_view line, std::string& path,
                                                      bool& closed) {
    auto key = parse_list_key(line);
    if (!key)
        return std::nullopt;
    std::string_view rest = key->rest;
    if (rest.starts_with('='))
        rest.remove_prefix(1);
    rest = skip_blanks(rest);
    if (!rest.starts_with('"'))
        return std::nullopt;
    rest.remove_prefix(1);
    if (rest.starts_with("$HOME")) {
        rest.remove_prefix(5);
        if (rest.starts_with('/')) {
            rest.remove_prefix(1);
        } else if (!rest.empty() && rest.front() != '"') {
            return std::nullopt;
        }
    } else if (!rest.starts_with('/')) {
        return std::nullopt;
    }
    path.clear();
    closed = append_unescaped(rest, path);
    return key->name;
}

// A comment or the beginning of an assignment: never a piece of a path.
bool stands_on_its_own(std::string_view line) {
    return skip_blanks(line).starts_with('#') || parse_list_key(line);
}

// True when writing what the piece reads as gives the piece back.
bool is_as_written(std::string_view piece) {
    std::string text;
    append_unescaped(piece, text);
    std::string written;
    append_escaped(text.c_str(), written);
    return written == piece;
}

// An unclosed line that is exactly what the writer writes for its assignment, up to the quote.
bool opens_written_path(std::string_view line, std::string_view name, const std::string& path) {
    std::string written;
    append_list_line(name, path.c_str(), written);
    return written.size() == line.size() + 2 && std::string_view(written).starts_with(line);
}

// The writer leaves a newline in a path as it is, so such a path goes on over the following
// lines up to the one its closing quote ends. They are taken only when each is what the writer
// writes for a piece of a path; else `path` is left as it was, `line` holds the first line not
// taken, to be read on its own, and `more` is false when the file ended instead.
bool continue_written_path(std::FILE* file, line_buffer& buffer, std::string_view& line, bool& more,
                           std::string& path) {
    std::string rest;
    while ((more = read_line(file, buffer, line)) && !stands_on_its_own(line)) {
        std::string_view before_quote = line.substr(0, line.size() - (line.ends_with('"') ? 1 : 0));
        bool closes = before_quote.size() < line.size() && is_as_written(before_quote);
        if (!closes && !is_as_written(line))
            return false;
        rest += '\n';
        append_unescaped(closes ? before_quote : line, rest);
        if (closes) {
            path += rest;
            return true;
        }
    }
    return false;
}

void report_save_failure() {
    std::fputs("Can't save homeplaces.dirs\n", stderr);
}

// Creates the target's directory when it is missing, one level only.
bool make_target_directory(const std::string& target) {
    // The current directory or the root, for a target that names no other, always exists.
    std::string directory = directory_of(target);
    struct stat status {};
    if (stat(directory.c_str(), &status) != 0 && errno == ENOENT &&
        mkdir(directory.c_str(), 0700) != 0) {
        std::fputs("Can't save homeplaces.dirs, failed to create directory\n", stderr);
        return false;
    }
    return true;
}

bool write_chunk(std::FILE* file, std::string_view chunk) {
    return std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
}

bool write_lines(std::FILE* file) {
    // One thread writes the file: the stream needs no lock around every write, and no buffer
    // of its own beside the chunks.
    __fsetlocking(file, FSETLOCKING_BYCALLER);
    std::setvbuf(file, nullptr, _IONBF, 0);
    constexpr std::size_t chunk_size = 16384;
    // Written out while a line of this length still fits, so that the chunk rarely grows.
    constexpr std::size_t line_room = 4096;
    std::string chunk(list_file_header);
    chunk.reserve(chunk_size);
    for (const dir_assignment& assignment : state().current_assignments) {
        append_list_line(assignment.name, assignment.path.c_str(), chunk);
        if (chunk.size() > chunk_size - line_room) {
            if (!write_chunk(file, chunk))
                return false;
            chunk.clear();
        }
    }
    // A crash after the rename must find the whole new file, never an empty one.
    return write_chunk(file, chunk) && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

}  // namespace

std::optional<dir_assignment> parse_list_line(std::string_view line) {
    std::string path;
    bool closed = false;
    std::optional<std::string_view> name = parse_assignment_line(line, path, closed);
    if (!name)
        return std::nullopt;
    return dir_assignment{*name, path};
}

std::string format_list_line(const dir_assignment& assignment) {
    std::string line;
    append_list_line(assignment.name, assignment.path.c_str(), line);
    return line;
}

bool read_list_lines(std::FILE* file, assignment_list& list) {
    line_buffer buffer;
    std::string_view line;
    std::string path;  // reused: each record keeps an exact copy
    bool more = read_line(file, buffer, line);
    while (more) {
        bool closed = true;
        std::optional<std::string_view> name = parse_assignment_line(line, path, closed);
        if (!name) {
            more = read_line(file, buffer, line);
            continue;
        }
        // Continuation lines are read into the buffer the name lies in.
        owned_text kept_name(*name);
        // Only a line without its closing quote can go on over the next lines.
        bool line_taken = closed || !opens_written_path(line, *name, path) ||
                          continue_written_path(file, buffer, line, more, path);
        // Grown by half, not doubled: the old and the new array of a long list are in memory
        // together while it moves, beside every text already read.
        if (list.size() == list.capacity())
            list.reserve(list.size() + list.size() / 2 + 16);
        list.push_back({std::move(kept_name), path});
        if (line_taken)
            more = read_line(file, buffer, line);
    }
    return std::ferror(file) == 0;
}

void read_list_file() {
    file_handle file = open_for_reading(config_home_file("homeplaces.dirs"));
    if (!file) {
        // A missing file is a first run; any other failure hides lines that must survive.
        if (errno != ENOENT && errno != ENOTDIR)
            state().list_unreadable = true;
        return;
    }
    if (!read_list_lines(file.get(), state().current_assignments))
        state().list_unreadable = true;
}

bool write_list_file() {
    const run_state& run = state();
    if (run.list_unreadable && !run.dummy_target) {
        report_save_failure();
        return false;
    }
    std::string target = run.dummy_target ? *run.dummy_target : config_home_file("homeplaces.dirs");
    if (!make_target_directory(target))
        return false;
    // A dummy target is written as named, the user's own list at the end of its links.
    std::optional<std::string> replaced = run.dummy_target ? target : end_of_links(target);
    if (!replaced) {
        report_save_failure();
        return false;
    }
    target = *replaced;
    remove_leftover_temporaries(target);

    std::string temporary = temporary_template(target);
    int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        report_save_failure();
        return false;
    }
    std::FILE* file = fdopen(descriptor, "w");
    if (file == nullptr) {
        close(descriptor);
        unlink(temporary.c_str());
        report_save_failure();
        return false;
    }
    bool written = write_lines(file);
    // The stream is closed whatever happened, and a failed close fails the write too.
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        report_save_failure();
        return false;
    }
    sync_directory_of(target);
    return true;
}

}  // namespace updater
