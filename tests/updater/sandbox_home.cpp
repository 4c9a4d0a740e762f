#include "sandbox_home.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/locales.h"
#include "list_file.h"

namespace updater_testing {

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
    if (password_entry) {
        passwd += "tester:x:" + std::to_string(getuid()) + ":" + std::to_string(getgid()) +
                  ":Tester:" + home + ":/bin/sh\n";
    }
    passwd += "nobody:x:65534:65534:Nobody:" + home + ":/bin/sh\n";
    testing_support::write_file(passwd_file, passwd);
    testing_support::write_file(group_file, "root:x:0:\nnogroup:x:65534:\n");
}

std::vector<std::string> sandbox_home::environment() const {
    write_identity_files();
    std::vector<std::string> env = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "LC_ALL=" + locale,
        "LD_PRELOAD=/usr/lib/x86_64-linux-gnu/libnss_wrapper.so",
        "NSS_WRAPPER_PASSWD=" + passwd_file,
        "NSS_WRAPPER_GROUP=" + group_file,
        "XDG_CONFIG_DIRS=" + system_config,
        "XDG_DATA_DIRS=" + data_dirs,
        "LOCPATH=" + testing_support::locale_path(),
    };
    if (home_variable)
        env.push_back("HOME=" + *home_variable);
    if (sanitized_build)
        env.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    env.insert(env.end(), extra_environment.begin(), extra_environment.end());
    return env;
}

testing_support::run_result sandbox_home::run_request(testing_support::run_request request) const {
    if (request.program.empty())
        request.program = program;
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
    // The sandbox itself must be open to that user; what it holds decides the rest.
    chmod(dir.path.c_str(), 0755);
    testing_support::run_request request;
    request.arguments = arguments;
    request.in_child = [] {
        if (setgroups(0, nullptr) != 0 || setgid(unprivileged_id) != 0 ||
            setuid(unprivileged_id) != 0)
            _exit(125);
    };
    return run_request(request);
}

std::vector<std::string> directory_entries(const std::string& path) {
    std::vector<std::string> names;
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return names;
    while (const dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace updater_testing
