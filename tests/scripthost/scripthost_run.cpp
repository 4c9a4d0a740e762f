// SPDX-License-Identifier: MIT
#include "scripthost/scripthost_run.h"

#include "common/sanitizers.h"

namespace scripthost_tests {

std::vector<std::string> environment() {
    std::vector<std::string> env = testing_support::minimal_environment();
    // libperl leaves its memory to the process exit by design; that is no leak of ours.
    if (testing_support::sanitized_build)
        env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    return env;
}

testing_support::run_request request(const std::vector<std::string>& arguments,
                                     const std::string& standard_input) {
    testing_support::run_request r;
    r.program = program;
    r.arguments = arguments;
    r.environment = environment();
    r.standard_input = standard_input;
    return r;
}

testing_support::run_result run(const std::vector<std::string>& arguments,
                                const std::string& standard_input) {
    return testing_support::run(request(arguments, standard_input));
}

}  // namespace scripthost_tests
