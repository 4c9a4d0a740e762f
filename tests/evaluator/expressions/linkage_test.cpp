// `test` starts on libc alone.
#include <gtest/gtest.h>

#include "common/linkage.h"

namespace {

// Fails if the program's list of needed libraries is empty or names one that isn't part of libc.
TEST(Linkage, NeedsOnlyLibc) {
    const auto needed = testing_support::needed_libraries(EVALUATOR_PROGRAM);
    ASSERT_FALSE(needed.empty());
    for (const std::string& library : needed)
        EXPECT_TRUE(testing_support::is_part_of_libc(library)) << library;
}

}  // namespace
