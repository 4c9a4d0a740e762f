// SPDX-License-Identifier: MIT
// Micro-benchmarks of the integer comparison, the quoting engine and the list reader and
// writer, in the locale of the environment.

#include <benchmark/benchmark.h>

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
