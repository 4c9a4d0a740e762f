// SPDX-License-Identifier: MIT
#include "bounded_run.h"

#include <sys/resource.h>
#include <unistd.h>

#include "common/sanitizers.h"

namespace updater_testing {

// The limits are applied by a hook that runs in the child, so the test process keeps its own; any
// hook already set on the request is replaced.
void bound_the_run(testing_support::run_request& request, unsigned seconds) {
    // `seconds` is captured by value because the hook runs after this function has returned.
    request.in_child = [seconds] {
        // The alarm outlives the exec; the sanitizers reserve far more address space.
        alarm(seconds);
        if (!testing_support::sanitized_build) {
            // 1 << 30 bytes is 1 GiB, set as both the soft and the hard limit.
            rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
            setrlimit(RLIMIT_AS, &limit);
        }
    };
}

// The empty argument vector is the plain run, and run_kind() tells the two apart by that alone.
const std::vector<std::vector<std::string>> list_replacing_runs = {{"--set", "DESKTOP", "/d"}, {}};

std::string run_kind(const std::vector<std::string>& arguments) {
    return arguments.empty() ? "plain run" : "--set";
}

testing_support::run_result run_bounded(const sandbox_home& sandbox,
                                        const std::vector<std::string>& arguments) {
    testing_support::run_request request;
    request.arguments = arguments;
    bound_the_run(request);
    return sandbox.run_request(request);
}

}  // namespace updater_testing
