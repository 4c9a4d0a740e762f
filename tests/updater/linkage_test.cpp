// The installed program depends on libc alone.
#include <gtest/gtest.h>

#include <sstream>

#include "common/process.h"
#include "sandbox_home.h"

namespace {

TEST(Linkage, NeedsOnlyLibc) {
    if (updater_testing::sanitized_build)
        GTEST_SKIP() << "sanitizer runtimes are shared";
    testing_support::run_request request;
    request.program = "/usr/bin/readelf";
    request.arguments = {"-d", updater_testing::updater_program};
    request.environment = testing_support::minimal_environment();
    auto result = testing_support::run(request);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    std::istringstream lines(result.out);
    std::vector<std::string> needed;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(NEEDED)") == std::string::npos)
            continue;
        auto open = line.find('['), close = line.find(']');
        needed.push_back(line.substr(open + 1, close - open - 1));
    }
    ASSERT_FALSE(needed.empty());
    for (const std::string& library : needed) {
        EXPECT_TRUE(library == "libc.so.6" || library == "ld-linux-x86-64.so.2") << library;
    }
}

}  // namespace
