// The program needs libc and libperl at run time, nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/linkage.h"
#include "scripthost/scripthost_run.h"

namespace {

// Matches by prefix, so the version suffix of the library's name does not matter.
bool is_libperl(const std::string& library) {
    return library.starts_with("libperl.so");
}

// The loop only limits what may be needed and would pass on an empty list; the two checks after it
// require libc exactly once and libperl at least once.
TEST(Linkage, NeedsOnlyLibcAndLibperl) {
    if (scripthost_tests::sanitized)
        GTEST_SKIP() << "sanitizer runtimes are linked shared";
    const auto needed = testing_support::needed_libraries(scripthost_tests::program);
    for (const auto& library : needed)
        EXPECT_TRUE(testing_support::is_part_of_libc(library) || is_libperl(library)) << library;
    EXPECT_EQ(std::count(needed.begin(), needed.end(), "libc.so.6"), 1);
    EXPECT_TRUE(std::any_of(needed.begin(), needed.end(), is_libperl));
}

}  // namespace
