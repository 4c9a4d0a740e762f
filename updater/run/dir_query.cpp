// SPDX-License-Identifier: MIT
#include "run/dir_query.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <utility>

#include "formats/list_reader.h"
#include "run/run_end_message.h"
#include "steps/configuration_search.h"
#include "support/error_text.h"
#include "support/home_relative_path.h"
#include "support/line_reader.h"
#include "support/memory_refusal.h"
#include "support/regular_file.h"
#include "support/resolved_target.h"
#include "support/version_text.h"

namespace updater {

namespace {

void report_unreadable(const std::string& path, int error) {
    std::fprintf(stderr, "xdg-homeplaces-dir: Can't read %s: %s\n", path.c_str(),
                 error_text(error).c_str());
}

// Why the list is not to be read: another user made it, or a link or a directory on the way
// to it, or other users can write where it lies. Empty when it may be read.
std::string ownership_refusal_of(const resolved_target& list) {
    const bool regular = list.resolved() && list.exists && S_ISREG(list.status.st_mode);
    if ((!list.resolved() && !list.refused.empty()) || regular)
        return ownership_refusal(list);
    return {};
}

// The list opened into `file`, which stays closed when there is none; false, reported, when
// the list exists but cannot be opened or is not the user's to trust.
bool open_list(const std::string& list, file_descriptor& file) {
    // Never through a link that another user planted on the way to the list.
    resolved_target resolved = resolve_target(list, missing_directory::stays_missing);
    if (std::string refusal = ownership_refusal_of(resolved); !refusal.empty()) {
        std::fprintf(stderr, "xdg-homeplaces-dir: Can't read %s: %s\n", list.c_str(),
                     refusal.c_str());
        return false;
    }
    if (!resolved.resolved())
        errno = resolved.error;
    else if (!resolved.exists)
        errno = ENOENT;
    else
        file = open_regular_for_reading_at(resolved.directory.number, resolved.name);
    // Only a missing list means there is none: any other would hide where the user's paths are.
    if (!file.is_open() && errno != ENOENT && errno != ENOTDIR) {
        report_unreadable(list, errno);
        return false;
    }
    return true;
}

// The empty path is the home itself, printed without the separator absolute_form adds.
void printed_path_into(std::string_view home, std::string_view path, std::string& full) {
    if (path.empty())
        full.assign(home);
    else
        absolute_form_into(home, path, full);
}

// Whether a line begins with the key "XDG_<name>_DIR" and a blank or '=': only such a line can
// assign the name, and no path that goes on over several lines ever takes one in.
bool begins_with_key_of(std::string_view line, std::string_view name) {
    line = skip_blanks(line);
    if (!line.starts_with("XDG_") || line.substr(4, name.size()) != name)
        return false;
    line.remove_prefix(4 + name.size());
    return line.size() > 4 && line.starts_with("_DIR") && (line[4] == '=' || is_blank(line[4]));
}

// The list read a line at a time; a line is read whole only when its start is wanted, and
// passes by in pieces of the stream's buffer otherwise, so that no such line costs memory.
struct list_lines {
    line_stream stream;
    std::string ahead;  // a line read whole before its turn
    bool has_ahead = false;
    bool failed = false;  // with errno set
};

// The next line whole into `line`, when wanted(start) says its start is wanted, else passed
// over; false at the end or on a read error.
template <typename Wanted>
bool next_line(list_lines& lines, Wanted&& wanted, std::string& line, bool& taken) {
    if (std::exchange(lines.has_ahead, false)) {
        line = std::move(lines.ahead);
        taken = wanted(line);
        return true;
    }
    std::string_view piece;
    bool whole = false;
    if (!read_line_piece(lines.stream, piece, whole, lines.failed))
        return false;
    taken = wanted(piece);
    line.clear();
    if (taken)
        line.append(piece);
    while (!whole && read_line_piece(lines.stream, piece, whole, lines.failed)) {
        if (taken)
            line.append(piece);
    }
    return !lines.failed;
}

// Appends to `entry` the lines after it that its path goes on over, up to the one that closes
// it; a line that is no piece of it is kept for its own turn.
void gather_path_lines(list_lines& lines, std::string& entry) {
    auto every_line = [](std::string_view) { return true; };
    std::string line;
    bool taken = false;
    while (next_line(lines, every_line, line, taken)) {
        std::optional<path_piece> piece;
        if (line.find('\0') == std::string::npos)
            piece = written_path_piece(line);
        if (!piece) {
            lines.ahead = std::move(line);
            lines.has_ahead = true;
            return;
        }
        entry.append("\n").append(line);
        if (piece->closes)
            return;
    }
}

// Reads the open list a line at a time, each line that wanted(text) lets through whole and the
// others in pieces, and hands take(entry) each assignment of those lines, until it returns
// false; false, with errno set, on a read error.
template <typename Wanted, typename Take>
bool stream_list_entries(int descriptor, Wanted&& wanted, Take&& take) {
    list_lines lines{line_stream(descriptor), {}, false, false};
    auto ignore = [](std::string_view, kept_kind) {};
    auto never = [](std::string_view) { return false; };
    std::string text;
    bool taken = false;
    bool going_on = true;
    while (going_on && next_line(lines, wanted, text, taken)) {
        if (!taken)
            continue;
        if (path_may_go_on(text))
            gather_path_lines(lines, text);
        going_on =
            scan_list_text(text.data(), text.data() + text.size(), wanted, take, ignore, never);
    }
    return !lines.failed;
}

}  // namespace

std::optional<std::string> queried_directory(std::string_view home, std::string_view name) {
    std::string list = config_home_file(home, "homeplaces.dirs");
    file_descriptor file;
    if (!open_list(list, file))
        return std::nullopt;
    std::optional<std::string> found;
    if (file.is_open()) {
        // Lookups see the first assignment of a name, so the rest is never read.
        bool read = stream_list_entries(
            file.number, [name](std::string_view line) { return begins_with_key_of(line, name); },
            [&](const read_assignment& entry) {
                found = std::string(entry.path);
                return false;
            });
        if (!read) {
            report_unreadable(list, errno);
            return std::nullopt;
        }
    }
    std::string printed;
    printed_path_into(home, found.value_or(std::string()), printed);
    return printed;
}

bool list_directories(std::string_view home, listing_ends ends, std::FILE* out) {
    std::string list = config_home_file(home, "homeplaces.dirs");
    file_descriptor file;
    if (!open_list(list, file))
        return false;
    if (!file.is_open())
        return true;
    // Only the names seen are kept, so that a long list streams through.
    std::set<std::string, std::less<>> seen;
    auto write_text = [out](std::string_view text) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    };
    bool read = stream_list_entries(
        file.number, [](std::string_view) { return true; },
        [&](const read_assignment& entry) {
            if (seen.contains(entry.name))
                return true;
            seen.emplace(entry.name);
            // Written as it lies, so that a long path is never copied.
            const bool relative = !entry.path.starts_with('/');
            bool written = write_text(entry.name) && std::fputc(ends.after_name, out) != EOF &&
                           (!relative || write_text(home)) &&
                           (!relative || entry.path.empty() || write_text("/")) &&
                           write_text(entry.path) && std::fputc(ends.after_path, out) != EOF;
            // Output that is lost already needs no more of the list.
            return written;
        });
    if (!read) {
        report_unreadable(list, errno);
        return false;
    }
    return true;
}

namespace {

const char* const dir_query_usage = "Usage: xdg-homeplaces-dir NAME | --all [--null]\n";

// The ends of a listing, when the arguments ask for one.
std::optional<listing_ends> listing_asked(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::string_view(argv[1]) != "--all")
        return std::nullopt;
    if (argc == 2)
        return listing_ends{'\t', '\n'};
    if (std::string_view(argv[2]) == "--null")
        return listing_ends{'\0', '\0'};
    return std::nullopt;
}

// Without a home there is no list to read: the query ends as the updater does.
std::string query_home() {
    std::optional<std::string> home = find_home_directory();
    if (!home)
        std::exit(say_run_end(run_end{end_reason::no_home}, "xdg-homeplaces-dir: "));
    return std::move(*home);
}

// No list name begins with '-', so these words can never be a name asked for.
// None, reported, when the list cannot be read.
std::optional<std::string> answer_for(std::string_view argument) {
    if (argument == "--help")
        return dir_query_usage;
    if (argument == "--version")
        return version_text("xdg-homeplaces-dir");
    std::optional<std::string> directory = queried_directory(query_home(), argument);
    if (directory)
        *directory += '\n';
    return directory;
}

}  // namespace

int run_dir_query(int argc, char** argv) {
    end_runs_on_refused_memory();
    std::optional<listing_ends> listing = listing_asked(argc, argv);
    if (!listing && argc != 2) {
        std::fputs(dir_query_usage, stderr);
        return 2;
    }
    if (listing) {
        if (!list_directories(query_home(), *listing, stdout))
            return 1;
    } else {
        std::optional<std::string> answer = answer_for(argv[1]);
        if (!answer)
            return 1;
        const std::string& line = *answer;
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    // A write that failed on the way leaves the stream's error set until it is closed.
    bool written = std::ferror(stdout) == 0;
    if (std::fclose(stdout) != 0 || !written) {
        std::fprintf(stderr, "xdg-homeplaces-dir: write error: %s\n", error_text(errno).c_str());
        return 1;
    }
    return 0;
}

}  // namespace updater
