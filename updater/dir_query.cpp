// SPDX-License-Identifier: MIT
#include "dir_query.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "configuration_search.h"
#include "home_relative_path.h"
#include "list_reader.h"
#include "memory_refusal.h"
#include "version_text.h"

namespace updater {

namespace {

void report_unreadable(const std::string& path, int error) {
    std::fprintf(stderr, "xdg-homeplaces-dir: Can't read %s: %s\n", path.c_str(),
                 std::strerror(error));
}

}  // namespace

std::optional<std::string> queried_directory(run_state& run, std::string_view name) {
    std::string list = config_home_file(run, "homeplaces.dirs");
    file_handle file = open_for_reading(list);
    std::optional<std::string> found;
    if (!file) {
        // Only a missing list means the home: any other would hide where the user's path is.
        if (errno != ENOENT && errno != ENOTDIR) {
            report_unreadable(list, errno);
            return std::nullopt;
        }
    } else {
        // Lookups see the first assignment of a name, so the rest is never read.
        bool read = read_list_entries(file.get(), [&](const read_assignment& entry) {
            if (entry.name != name)
                return true;
            found = std::string(entry.path);
            return false;
        });
        if (!read) {
            report_unreadable(list, errno);
            return std::nullopt;
        }
    }
    // The empty path is the home itself, printed without the separator absolute_form adds.
    if (!found || found->empty())
        return std::string(home_directory(run));
    return absolute_form(home_directory(run), *found);
}

namespace {

const char* const dir_query_usage = "Usage: xdg-homeplaces-dir NAME\n";

// No list name begins with '-', so these two words can never be a name asked for.
// None, reported, when the list cannot be read.
std::optional<std::string> answer_for(run_state& run, std::string_view argument) {
    if (argument == "--help")
        return dir_query_usage;
    if (argument == "--version")
        return version_text("xdg-homeplaces-dir");
    std::optional<std::string> directory = queried_directory(run, argument);
    if (directory)
        *directory += '\n';
    return directory;
}

}  // namespace

int run_dir_query(int argc, char** argv) {
    end_runs_on_refused_memory();
    if (argc != 2) {
        std::fputs(dir_query_usage, stderr);
        return 2;
    }
    run_state run;
    std::optional<std::string> answer = answer_for(run, argv[1]);
    if (!answer)
        return 1;
    const std::string line = std::move(*answer);
    bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    if (std::fclose(stdout) != 0 || !written) {
        std::perror("xdg-homeplaces-dir: write error");
        return 1;
    }
    return 0;
}

}  // namespace updater
