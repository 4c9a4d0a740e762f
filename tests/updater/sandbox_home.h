// SPDX-License-Identifier: MIT
#pragma once
// A throwaway account for black-box runs: its own home through nss_wrapper, its own
// configuration directories, and an environment that names nothing of the real machine.

#include <optional>
#include <string>
#include <vector>

#include "common/locales.h"
#include "common/process.h"
#include "common/sandbox.h"

namespace updater_testing {

inline constexpr const char* updater_program = UPDATER_PROGRAM;
inline constexpr const char* uncatalogued_program = UNCATALOGUED_PROGRAM;
inline constexpr const char* dir_query_program = DIR_QUERY_PROGRAM;
inline constexpr const char* built_in_catalogue_dir = BRINDLE_LOCALE_DIR;
// The program built with OWN_CATALOGUE_DIR as its built-in catalogue directory.
inline constexpr const char* own_catalogues_program = OWN_CATALOGUES_PROGRAM;
inline constexpr const char* own_catalogue_dir = OWN_CATALOGUE_DIR;

struct sandbox_home {
    sandbox_home();

    testing_support::temp_dir dir;
    std::string home = dir / "home";
    std::string decoy_home = dir / "decoy";  // HOME, which the password entry must beat
    std::string system_config = dir / "xdg";
    std::string data_dir = dir / "data";
    std::string data_dirs = data_dir;  // XDG_DATA_DIRS
    std::string program = updater_program;
    std::string locale = "C";
    std::string locales = testing_support::locale_path();  // LOCPATH
    bool password_entry = true;
    std::optional<std::string> home_variable = decoy_home;
    std::vector<std::string> extra_environment;
    // Settings of the preloaded file_system_faults library (BRINDLE_SLOW_FSYNC_MS=200): the
    // program then runs on a slow disk, or where nothing can be locked.
    std::vector<std::string> file_system_faults;

    std::string config(const std::string& name) const { return home + "/.config/" + name; }
    std::string list_path() const { return config("homeplaces.dirs"); }
    void write_defaults(const std::string& content) const;
    void write_list(const std::string& lines) const;  // header added

    std::vector<std::string> environment() const;
    // The same for a run under strace, whose ptrace LeakSanitizer cannot share.
    std::vector<std::string> traced_environment() const;
    testing_support::run_result run(const std::vector<std::string>& arguments) const;
    // The same, as the unprivileged user, for whom permission bits count; only root can
    // switch to it, so its tests begin with SKIP_UNLESS_ROOT.
    testing_support::run_result run_unprivileged(const std::vector<std::string>& arguments) const;
    testing_support::run_result run_request(testing_support::run_request request) const;

private:
    std::string passwd_file = dir / "passwd";
    std::string group_file = dir / "group";
    void write_identity_files() const;
};

// The names of a directory's entries, sorted.
std::vector<std::string> directory_entries(const std::string& path);

// The same without the lock files that the runs keep beside what they replace.
std::vector<std::string> entries_but_locks(const std::string& path);

}  // namespace updater_testing
