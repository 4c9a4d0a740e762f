// SPDX-License-Identifier: MIT
// Quoting an operand of n bytes into a buffer large enough for the whole result.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "quoting/quoting_engine.h"

namespace {

void quoting_engine(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string pattern = "ab 'c'\t\xc3\xa9\x01";
    std::string text;
    while (text.size() < size)
        text.append(pattern, 0, size - text.size());
    std::vector<char> buffer(evaluator::quote_into_buffer(nullptr, 0, text.c_str()) + 1);
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the library's loop variable
    for (auto _ : state)
        benchmark::DoNotOptimize(
            evaluator::quote_into_buffer(buffer.data(), buffer.size(), text.c_str()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

BENCHMARK(quoting_engine)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(10000000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
