// SPDX-License-Identifier: MIT
// Validating and comparing two integers of n digits that differ only in their last digit.

#include <benchmark/benchmark.h>

#include <string>

#include "integer_operands.h"

namespace {

std::string digits(std::size_t count, char last) {
    std::string text;
    for (std::size_t i = 0; i + 1 < count; ++i)
        text += static_cast<char>('1' + i % 9);
    return text + last;
}

void integer_comparison(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string a = digits(count, '1'), b = digits(count, '2');
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the library's loop variable
    for (auto _ : state) {
        const evaluator::checked_integer left = evaluator::check_integer_operand(a.c_str());
        const evaluator::checked_integer right = evaluator::check_integer_operand(b.c_str());
        benchmark::DoNotOptimize(evaluator::compare_checked_integers(left, right));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * count));
}

BENCHMARK(integer_comparison)->Arg(10)->Arg(1000)->Arg(10000)->Arg(131000);

}  // namespace
