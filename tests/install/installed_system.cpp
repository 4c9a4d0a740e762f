#include "installed_system.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "common/sanitizers.h"

namespace installed_testing {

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
    const std::string source = staged(catalogue_dir);
    request.in_child = [source] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(source.c_str(), catalogue_dir.c_str(), nullptr, MS_BIND, nullptr) != 0)
            _exit(no_namespace_status);
    };
    request.environment = environment();
    // libperl does not free everything at exit, which the leak checker would count against it.
    if (testing_support::sanitized_build && installed_program.ends_with("/scripthost"))
        request.environment.emplace_back("LSAN_OPTIONS=detect_leaks=0");
    return testing_support::run(request);
}

}  // namespace installed_testing
