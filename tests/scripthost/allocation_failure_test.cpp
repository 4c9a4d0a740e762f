// SPDX-License-Identifier: MIT
// No interpreter can be created: status 1 and not a byte written.

#include <gtest/gtest.h>

#include "common/sanitizers.h"
#include "scripthost/scripthost_run.h"

namespace {

// Runs one script twice: first as a control that must print and exit with 3, then with a library
// preloaded through LD_PRELOAD, so the silence of the second run cannot come from a script that
// never worked.
TEST(AllocationFailure, ExitsWithOneSilently) {
    if (testing_support::sanitized_build)
        GTEST_SKIP() << "the sanitizer's allocator cannot be replaced";
    const std::vector<std::string> arguments = {"-e", "print qq(ran\\n); exit 3"};

    const auto normal = scripthost_tests::run(arguments);
    ASSERT_EQ(normal.exit_status, 3) << normal.err;
    ASSERT_EQ(normal.out, "ran\n");

    auto request = scripthost_tests::request(arguments);
    request.environment.push_back(std::string("LD_PRELOAD=") + REFUSE_INTERPRETER_ALLOCATION);
    const auto refused = testing_support::run(request);
    // A crash could leave both streams empty too, so death by signal is checked apart from the
    // status.
    EXPECT_FALSE(refused.signalled) << "signal " << refused.signal;
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "");
}

}  // namespace
