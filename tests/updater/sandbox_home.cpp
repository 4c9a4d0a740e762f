// SPDX-License-Identifier: MIT
#include "sandbox_home.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/locales.h"
#include "common/privileges.h"
#include "common/sanitizers.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"

namespace updater_testing {

// Builds the surroundings in which a program under test runs as a child process: directories,
// identity files and an environment that points at them. A test sets the public fields and writes
// its defaults or list, then calls run or run_unprivileged; both fill a request and hand it to
// run_request, which takes the environment from environment() at that moment. So a field changed
// between two runs counts from the next run on.
sandbox_home::sandbox_home() {
    testing_support::make_directories(home);
    testing_support::make_directories(decoy_home);
    testing_support::make_directories(system_config);
}

void sandbox_home::write_defaults(const std::string& content) const {
    testing_support::write_file(system_config + "/homeplaces.defaults", content);
}

void sandbox_home::write_list(const std::string& lines) const {
    testing_support::write_file(list_path(), std::string(updater::list_file_header) + lines, 0600);
}

void sandbox_home::write_identity_files() const {
    std::string passwd;
    // With password_entry false, no line of the file carries the current uid, so a lookup by uid
    // finds nothing.
    if (password_entry) {
        passwd += "tester:x:" + std::to_string(getuid()) + ":" + std::to_string(getgid()) +
                  ":Tester:" + home + ":/bin/sh\n";
    }
    // The user root drops to; run as that user already, it would answer where no entry must.
    const std::string unprivileged = std::to_string(testing_support::unprivileged_id);
    if (getuid() != testing_support::unprivileged_id)
        passwd +=
            "nobody:x:" + unprivileged + ":" + unprivileged + ":Nobody:" + home + ":/bin/sh\n";
    testing_support::write_file(passwd_file, passwd);
    testing_support::write_file(group_file, "root:x:0:\nnogroup:x:" + unprivileged + ":\n");
}

std::vector<std::string> sandbox_home::environment() const {
    write_identity_files();
    std::vector<std::string> env = testing_support::minimal_environment({
        "LC_ALL=" + locale,
        std::string("LD_PRELOAD=") + NSS_WRAPPER_LIBRARY +
            (file_system_faults.empty() ? "" : std::string(":") + FILE_SYSTEM_FAULTS_LIBRARY),
        "NSS_WRAPPER_PASSWD=" + passwd_file,
        "NSS_WRAPPER_GROUP=" + group_file,
        "XDG_CONFIG_DIRS=" + system_config,
        "XDG_DATA_DIRS=" + data_dirs,
        "LOCPATH=" + locales,
    });
    if (home_variable)
        env.push_back("HOME=" + *home_variable);
    if (testing_support::sanitized_build)
        env.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    env.insert(env.end(), file_system_faults.begin(), file_system_faults.end());
    env.insert(env.end(), extra_environment.begin(), extra_environment.end());
    return env;
}

std::vector<std::string> sandbox_home::traced_environment() const {
    std::vector<std::string> env = environment();
    for (std::string& variable : env) {
        if (variable.starts_with("ASAN_OPTIONS="))
            variable += ":detect_leaks=0";
    }
    return env;
}

testing_support::run_result sandbox_home::run_request(testing_support::run_request request) const {
    if (request.program.empty())
        request.program = program;
    // Whatever environment the caller put into the request is lost here; additions belong in
    // extra_environment.
    request.environment = environment();
    return testing_support::run(request);
}

testing_support::run_result sandbox_home::run(const std::vector<std::string>& arguments) const {
    testing_support::run_request request;
    request.arguments = arguments;
    return run_request(request);
}

testing_support::run_result sandbox_home::run_unprivileged(
    const std::vector<std::string>& arguments) const {
    // ADD_FAILURE marks the test as failed but goes on, since a fatal assertion cannot be used in
    // a function that returns a value.
    if (!testing_support::running_as_root())
        ADD_FAILURE() << "only root can switch users: begin the test with SKIP_UNLESS_ROOT";
    // The sandbox itself must be open to that user; what it holds decides the rest.
    chmod(dir.path.c_str(), 0755);
    testing_support::run_request request;
    request.arguments = arguments;
    request.in_child = testing_support::become_unprivileged_user;
    return run_request(request);
}

std::vector<std::string> directory_entries(const std::string& path) {
    std::vector<std::string> names;
    DIR* directory = opendir(path.c_str());
    // A directory that cannot be opened gives the same empty result as one without entries.
    if (directory == nullptr)
        return names;
    while (const dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(directory);
    // readdir promises no order, and callers compare the result with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> entries_but_locks(const std::string& path) {
    std::vector<std::string> names = directory_entries(path);
    std::erase_if(names, [](const std::string& name) {
        return name.starts_with('.') && name.ends_with(".lock");
    });
    return names;
}

}  // namespace updater_testing
