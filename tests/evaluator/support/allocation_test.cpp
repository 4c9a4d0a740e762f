// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/child_setup.h"
#include "common/sanitizers.h"
#include "driver_run.h"
#include "support/allocation.h"

namespace {

// What the system's allocator did last, seen through the interposed malloc and free below.
bool refuse_size_zero = false;
void* last_size_zero_block = nullptr;
std::uintptr_t last_freed_block = 0;

}  // namespace

// The sanitizers own the allocator; elsewhere these watch it and can make it return null for
// size 0, as the system is allowed to.
#if !BRINDLE_SANITIZED
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* block);

extern "C" void* malloc(std::size_t size) noexcept {
    if (size != 0)
        return __libc_malloc(size);
    last_size_zero_block = refuse_size_zero ? nullptr : __libc_malloc(0);
    return last_size_zero_block;
}

extern "C" void free(void* block) noexcept {
    last_freed_block = reinterpret_cast<std::uintptr_t>(block);
    __libc_free(block);
}
#endif

namespace {

using support_tests::run_driver;

void limit_address_space() {
    testing_support::limit_address_space(std::size_t{256} << 20);
}

TEST(Allocation, RefusedMemoryEndsInMemoryExhaustedThroughANormalExit) {
    if (testing_support::sanitized_build)
        GTEST_SKIP() << "address-space limits do not work under the sanitizers";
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
    if (testing_support::sanitized_build)
        GTEST_SKIP() << "the sanitizers' allocator cannot be watched";
    // Whatever the system gives for size 0 is passed on: a block, or null without a failure.
    void* block = evaluator::allocate_or_fail(0);
    void* const given = last_size_zero_block;
    EXPECT_EQ(given, block);
    std::free(block);
    refuse_size_zero = true;
    void* refused = evaluator::allocate_or_fail(0);
    void* refused_again = evaluator::reallocate_or_fail(nullptr, 0);
    refuse_size_zero = false;
    EXPECT_EQ(nullptr, refused);
    EXPECT_EQ(nullptr, refused_again);

    // With a block, size 0 frees it.
    block = evaluator::allocate_or_fail(32);
    ASSERT_NE(nullptr, block);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    void* const resized = evaluator::reallocate_or_fail(block, 0);
    const std::uintptr_t freed = last_freed_block;
    EXPECT_EQ(nullptr, resized);
    EXPECT_EQ(address, freed);
}

}  // namespace
