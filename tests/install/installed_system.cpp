// SPDX-License-Identifier: MIT
#include "installed_system.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>

#include "common/sandbox.h"
#include "common/sanitizers.h"

namespace installed_testing {

namespace {

struct bind_mount {
    std::string source;
    std::string target;
};

// A directory the install makes may not exist on this machine (the default prefix's catalogue
// directory, say): the staged copy of its deepest existing ancestor is bound instead.
bind_mount staged_over_installed(std::string installed_dir) {
    while (installed_dir.size() > 1 && !testing_support::is_directory(installed_dir)) {
        std::size_t slash = installed_dir.rfind('/');
        installed_dir.resize(slash == 0 ? 1 : slash);
    }
    return {staged(installed_dir), installed_dir};
}

}  // namespace

installed_account::installed_account(const std::string& locale_name) {
    locale = locale_name;
    system_config = staged(xdg_config_dir);
}

testing_support::run_result installed_account::run_installed(
    const std::string& installed_program, const std::vector<std::string>& arguments,
    const std::string& argv0) const {
    testing_support::run_request request;
    request.program = staged(installed_program);
    request.arguments = arguments;
    if (!argv0.empty())
        request.argv0 = argv0;
    std::vector<bind_mount> mounts = {staged_over_installed(catalogue_dir)};
    request.environment = environment();
    if (!config_dirs_variable) {
        std::erase_if(request.environment, [](const std::string& entry) {
            return entry.starts_with("XDG_CONFIG_DIRS=");
        });
        // Whatever this machine has in /etc/xdg stays out of a run of another prefix's install.
        if (xdg_config_dir != "/etc/xdg" && testing_support::is_directory("/etc/xdg")) {
            testing_support::make_directories(dir / "empty");
            mounts.push_back({dir / "empty", "/etc/xdg"});
        }
        mounts.push_back(staged_over_installed(xdg_config_dir));
    }
    request.in_child = [mounts] {
        // Without root the child runs as the same user in a user namespace of its own.
        const bool private_namespace = testing_support::running_as_root()
                                           ? unshare(CLONE_NEWNS) == 0
                                           : testing_support::enter_user_namespace();
        if (!private_namespace || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(no_namespace_status);
        for (const bind_mount& m : mounts)
            if (mount(m.source.c_str(), m.target.c_str(), nullptr, MS_BIND, nullptr) != 0)
                _exit(no_namespace_status);
    };
    // libperl does not free everything at exit, which the leak checker would count against it.
    if (testing_support::sanitized_build && installed_program.ends_with("/scripthost"))
        request.environment.emplace_back("LSAN_OPTIONS=detect_leaks=0");
    return testing_support::run(request);
}

}  // namespace installed_testing
