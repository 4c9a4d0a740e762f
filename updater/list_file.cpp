#include "list_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "configuration_search.h"
#include "line_reader.h"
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

std::string unescape(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        result += value[i];
    }
    return result;
}

bool needs_escape(char c) {
    return c == '\\' || c == '`' || c == '$' || c == '"';
}

// True when every special character is escaped and every backslash escapes one, as written.
bool is_escaped_as_written(std::string_view piece) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '\\') {
            if (++i == piece.size() || !needs_escape(piece[i]))
                return false;
        } else if (needs_escape(piece[i])) {
            return false;
        }
    }
    return true;
}

void report_save_failure() {
    std::fputs("Can't save homeplaces.dirs\n", stderr);
}

// Creates the target's directory when it is missing, one level only.
bool make_target_directory(const std::string& target) {
    auto slash = target.rfind('/');
    // No '/' means the current directory, a leading one alone the root: both exist.
    if (slash == std::string::npos || slash == 0)
        return true;
    std::string directory = target.substr(0, slash);
    struct stat status {};
    if (stat(directory.c_str(), &status) != 0 && errno == ENOENT &&
        mkdir(directory.c_str(), 0700) != 0) {
        std::fputs("Can't save homeplaces.dirs, failed to create directory\n", stderr);
        return false;
    }
    return true;
}

bool write_lines(std::FILE* file) {
    if (std::fwrite(list_file_header.data(), 1, list_file_header.size(), file) !=
        list_file_header.size())
        return false;
    for (const dir_assignment& assignment : state().current_assignments) {
        std::string line = format_list_line(assignment);
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size())
            return false;
    }
    // A crash after the rename must find the whole new file, never an empty one.
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

}  // namespace

std::optional<list_line_start> parse_list_line_start(std::string_view line) {
    line = skip_blanks(line);
    if (line.starts_with('#') || !line.starts_with("XDG_"))
        return std::nullopt;
    line.remove_prefix(4);
    auto end_of_name = line.find_first_of(" \t=");
    if (end_of_name == std::string_view::npos)
        return std::nullopt;
    std::string_view key = line.substr(0, end_of_name);
    if (key.size() <= name_suffix.size() || !key.ends_with(name_suffix))
        return std::nullopt;
    std::string_view name = key.substr(0, key.size() - name_suffix.size());

    std::string_view rest = line.substr(end_of_name);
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
    return list_line_start{name, rest};
}

std::size_t find_closing_quote(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return std::string_view::npos;
}

std::optional<dir_assignment> parse_list_line(std::string_view line) {
    auto start = parse_list_line_start(line);
    if (!start)
        return std::nullopt;
    return dir_assignment{std::string(start->name),
                          unescape(start->value.substr(0, find_closing_quote(start->value)))};
}

std::string format_list_line(const dir_assignment& assignment) {
    std::string line = join_text("XDG_", assignment.name, "_DIR=\"");
    if (!assignment.path.starts_with('/'))
        line += "$HOME/";
    for (char c : assignment.path) {
        if (needs_escape(c))
            line += '\\';
        line += c;
    }
    line += "\"\n";
    return line;
}

void read_list_file() {
    file_handle file = open_for_reading(config_home_file("homeplaces.dirs"));
    if (!file) {
        // A missing file is a first run; any other failure hides lines that must survive.
        if (errno != ENOENT && errno != ENOTDIR)
            state().list_unreadable = true;
        return;
    }
    file_lines text;
    if (!read_lines(file.get(), text))
        state().list_unreadable = true;
    const std::vector<std::string_view>& lines = text.lines;
    constexpr std::size_t none = std::string_view::npos;

    // A path with a newline spans lines, the last of which the writer ends with the closing
    // quote. For each line, the next one that holds an unescaped quote at all, and the next
    // one the writer cannot have written as part of a path:
    std::vector<std::size_t> next_quoted(lines.size(), none);
    std::vector<std::size_t> next_unwritten(lines.size(), none);
    for (std::size_t i = lines.size(), quoted = none, unwritten = none; i-- > 0;) {
        next_quoted[i] = quoted;
        next_unwritten[i] = unwritten;
        std::size_t quote = find_closing_quote(lines[i]);
        if (quote != none)
            quoted = i;
        std::string_view piece = lines[i];
        if (quote != none && quote + 1 == piece.size())
            piece.remove_suffix(1);
        if (!is_escaped_as_written(piece))
            unwritten = i;
    }

    assignment_list& list = state().current_assignments;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto start = parse_list_line_start(lines[i]);
        if (!start)
            continue;
        std::size_t close = find_closing_quote(start->value);
        std::size_t last = next_quoted[i];
        // The writer begins the line with the assignment, "$HOME/" before a relative path; the
        // last line's piece passed as written only when its quote ends it.
        std::string_view head = lines[i].substr(0, lines[i].size() - start->value.size());
        bool continued = close == none && last != none && next_unwritten[i] > last &&
                         head == join_text("XDG_", start->name, "_DIR=\"",
                                           start->value.starts_with('/') ? "" : "$HOME/") &&
                         is_escaped_as_written(start->value);
        std::string path;
        if (continued) {
            path = unescape(start->value);
            for (std::size_t k = i + 1; k <= last; ++k) {
                std::string_view piece = lines[k];
                if (k == last)
                    piece.remove_suffix(1);
                path += '\n';
                path += unescape(piece);
            }
            i = last;
        } else {
            // Anything else without a closing quote ends at the end of its line.
            path = unescape(start->value.substr(0, close));
        }
        append_assignment(list, std::string(start->name), std::move(path));
    }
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

    std::string temporary = target + "XXXXXX";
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
    return true;
}

}  // namespace updater
