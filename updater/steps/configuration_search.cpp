// SPDX-License-Identifier: MIT
#include "steps/configuration_search.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace updater {

namespace {

// A build for another prefix also reads its own system directory, after the usual one.
text_list default_system_dirs() {
    text_list dirs = {"/etc/xdg"};
    if (std::string_view(BRINDLE_SYSCONF_XDG_DIR) != "/etc/xdg")
        dirs.emplace_back(BRINDLE_SYSCONF_XDG_DIR);
    return dirs;
}

bool is_regular_file(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::optional<std::string> find_home_directory() {
    // The password entry wins over HOME. The entry is looked up by user ID alone: opening the
    // whole database around it would load every configured name-service module.
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    if (const char* home = std::getenv("HOME"))
        return home;
    return std::nullopt;
}

std::string config_home_file(std::string_view home, std::string_view file_name) {
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (config_home != nullptr && *config_home != '\0') {
        return join_text(config_home, "/", file_name);
    }
    return join_text(home, "/.config", "/", file_name);
}

text_list config_search(std::string_view home, std::string_view file_name) {
    text_list found;
    std::string per_user = config_home_file(home, file_name);
    if (is_regular_file(per_user))
        found.push_back(std::move(per_user));
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    for (const std::string& dir :
         dirs != nullptr ? split_colon_list(dirs) : default_system_dirs()) {
        std::string candidate = join_text(dir, "/", file_name);
        if (is_regular_file(candidate))
            found.push_back(std::move(candidate));
    }
    return found;
}

}  // namespace updater
