// SPDX-License-Identifier: MIT
#include "concurrent_runs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include "bounded_run.h"
#include "formats/list_reader.h"

namespace updater_testing {

using testing_support::run_request;
using testing_support::run_result;

updater::assignment_list list_of_text(const std::string& text) {
    updater::assignment_list list;
    updater::read_list_text(std::string(text), list);
    return list;
}

bool has_name(const updater::assignment_list& list, const std::string& name) {
    return updater::find_assignment(list, name).has_value();
}

std::vector<run_result> run_all(const std::vector<run_request>& requests) {
    std::vector<run_result> results(requests.size());
    std::vector<std::thread> runs;
    runs.reserve(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i)
        runs.emplace_back([&, i] { results[i] = testing_support::run(requests[i]); });
    for (std::thread& run : runs)
        run.join();
    return results;
}

std::vector<run_result> forty_set_runs(const sandbox_home& sandbox,
                                       const std::function<void(run_request&, int)>& shape) {
    std::vector<run_request> requests(40);
    const std::vector<std::string> environment = sandbox.environment();
    for (int i = 0; i < 40; ++i) {
        run_request& request = requests[static_cast<std::size_t>(i)];
        request.program = sandbox.program;
        request.environment = environment;
        request.arguments = {"--set", "NEW" + std::to_string(i), "/new"};
        bound_the_run(request);
        shape(request, i);
    }
    return run_all(requests);
}

void expect_all_forty(const std::vector<run_result>& results, const std::string& list_path) {
    for (const run_result& result : results) {
        EXPECT_FALSE(result.signalled) << "signal " << result.signal;
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.err, "");
    }
    updater::assignment_list list =
        list_of_text(testing_support::read_file(list_path).value_or(""));
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(has_name(list, "NEW" + std::to_string(i))) << "NEW" << i << " lost";
    EXPECT_TRUE(has_name(list, "OLD"));
}

held_lock::held_lock(const std::string& lock_file)
    : descriptor(open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_GE(descriptor, 0) << lock_file;
    EXPECT_EQ(0, flock(descriptor, LOCK_EX));
}

void held_lock::release() {
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

}  // namespace updater_testing
