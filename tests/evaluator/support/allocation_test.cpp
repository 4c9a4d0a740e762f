#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>

#include "driver_run.h"
#include "support/allocation.h"

namespace {

using support_tests::run_driver;

void limit_address_space() {
    const rlimit limit{std::size_t{256} << 20, std::size_t{256} << 20};
    setrlimit(RLIMIT_AS, &limit);
}

TEST(Allocation, RefusedMemoryEndsInMemoryExhaustedThroughANormalExit) {
#ifdef BRINDLE_SANITIZED
    GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#endif
    const std::string one_gibibyte = std::to_string(std::size_t{1} << 30);
    for (const char* mode : {"allocate", "reallocate"}) {
        SCOPED_TRACE(mode);
        const auto result = run_driver({mode, one_gibibyte}, limit_address_space);
        EXPECT_FALSE(result.signalled);
        EXPECT_EQ(2, result.exit_status);
        EXPECT_EQ("drv: memory exhausted\n", result.err);
        // The exit is a normal one: buffered output still reaches its destination.
        EXPECT_EQ("before\n", result.out);
    }
}

TEST(Allocation, SizeZeroNeverFails) {
    std::free(evaluator::allocate_or_fail(0));
    void* block = evaluator::allocate_or_fail(32);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(nullptr, evaluator::reallocate_or_fail(block, 0));
    std::free(evaluator::reallocate_or_fail(nullptr, 0));
}

}  // namespace
