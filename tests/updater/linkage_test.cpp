// The installed program depends on libc alone.
#include <gtest/gtest.h>

#include "common/linkage.h"
#include "sandbox_home.h"

namespace {

// Checks the shared libraries the built program asks for, one by one, except in sanitized builds,
// where the test is skipped.
TEST(Linkage, NeedsOnlyLibc) {
    if (updater_testing::sanitized_build)
        GTEST_SKIP() << "sanitizer runtimes are shared";
    const auto needed = testing_support::needed_libraries(updater_testing::updater_program);
    // With nothing listed, the loop below would pass without checking anything.
    ASSERT_FALSE(needed.empty());
    for (const std::string& library : needed)
        EXPECT_TRUE(testing_support::is_part_of_libc(library)) << library;
}

}  // namespace
