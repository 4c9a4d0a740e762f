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

int run_dir_query(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: xdg-homeplaces-dir NAME\n", stderr);
        return 2;
    }
    std::string line = queried_directory(argv[1]) + "\n";
    bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    if (std::fclose(stdout) != 0 || !written) {
        std::perror("xdg-homeplaces-dir: write error");
        return 1;
    }
    return 0;
}

}  // namespace updater
