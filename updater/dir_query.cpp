#include "dir_query.h"

#include <cstdio>

#include "configuration_search.h"
#include "home_relative_path.h"
#include "list_file.h"
#include "run_state.h"

namespace updater {

std::string queried_directory(std::string_view name) {
    read_list_file();
    const dir_assignment* found = find_assignment(state().current_assignments, name);
    // The empty path is the home itself, printed without the separator absolute_form adds.
    if (found == nullptr || found->path.empty())
        return std::string(home_directory());
    return absolute_form(found->path);
}

namespace {

const char* const dir_query_usage = "Usage: xdg-homeplaces-dir NAME\n";

// No list name begins with '-', so these two words can never be a name asked for.
std::string answer_for(std::string_view argument) {
    if (argument == "--help")
        return dir_query_usage;
    if (argument == "--version")
        return "xdg-homeplaces-dir (brindle) " BRINDLE_VERSION "\n";
    return queried_directory(argument) + "\n";
}

}  // namespace

int run_dir_query(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(dir_query_usage, stderr);
        return 2;
    }
    std::string line = answer_for(argv[1]);
    bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    if (std::fclose(stdout) != 0 || !written) {
        std::perror("xdg-homeplaces-dir: write error");
        return 1;
    }
    return 0;
}

}  // namespace updater
