// The program needs libc and libperl at run time, nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "common/process.h"
#include "scripthost/scripthost_run.h"

namespace {

TEST(Linkage, NeedsOnlyLibcAndLibperl) {
    if (scripthost_tests::sanitized)
        GTEST_SKIP() << "sanitizer runtimes are linked shared";
    testing_support::run_request request;
    request.program = "/usr/bin/readelf";
    request.arguments = {"-d", scripthost_tests::program};
    request.environment = testing_support::minimal_environment();
    const auto result = testing_support::run(request);
    ASSERT_EQ(result.exit_status, 0) << result.err;

    std::set<std::string> needed;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        const auto open = line.find("(NEEDED)");
        if (open == std::string::npos)
            continue;
        const auto from = line.find('[', open), to = line.find(']', open);
        ASSERT_NE(to, std::string::npos) << line;
        needed.insert(line.substr(from + 1, to - from - 1));
    }
    for (const auto& library : needed) {
        const bool allowed = library.rfind("libc.so", 0) == 0 ||
                             library.rfind("ld-linux", 0) == 0 ||
                             library.rfind("libperl.so", 0) == 0;
        EXPECT_TRUE(allowed) << library;
    }
    EXPECT_EQ(needed.count("libc.so.6"), 1U);
    EXPECT_TRUE(std::any_of(needed.begin(), needed.end(),
                            [](const std::string& l) { return l.rfind("libperl.so", 0) == 0; }));
}

}  // namespace
