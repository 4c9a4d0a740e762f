// SPDX-License-Identifier: MIT
// Reading and writing a list file of n lines in a temporary configuration directory.

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "steps/list_file.h"
#include "steps/list_target.h"
#include "steps/run_state.h"

namespace {

// A run whose home is the temporary directory, as make_list sets it up.
updater::run_state fresh_run() {
    updater::run_state run;
    run.home = std::getenv("XDG_CONFIG_HOME");
    return run;
}

// A temporary configuration directory that holds a list of `lines` escaped assignments.
std::string make_list(std::size_t lines) {
    static std::string directory;
    if (directory.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base != nullptr ? base : "/tmp") + "/list-bench-XXXXXX";
        directory = mkdtemp(name.data()) != nullptr ? name : "";
        setenv("XDG_CONFIG_HOME", directory.c_str(), 1);
    }
    std::string path = directory + "/homeplaces.dirs";
    std::FILE* file = std::fopen(path.c_str(), "w");
    for (std::size_t i = 0; i < lines; ++i)
        std::fprintf(
            file,
            "XDG_USER%06zu_DIR=\"$HOME/projects/p%06zu/with \\\"quotes\\\" and \\$dollars\"\n", i,
            i);
    std::fclose(file);
    return path;
}

void list_read(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::string path = make_list(lines);
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the library's loop variable
    for (auto _ : state) {
        updater::run_state run = fresh_run();
        updater::list_target target;
        if (updater::settle_list_target(run, target) || updater::read_list_of(run, target))
            std::abort();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
    std::remove(path.c_str());
}

void list_write(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::string path = make_list(lines);
    updater::run_state run = fresh_run();
    updater::list_target target;
    if (updater::settle_list_target(run, target) || updater::read_list_of(run, target))
        std::abort();
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the library's loop variable
    for (auto _ : state)
        benchmark::DoNotOptimize(
            updater::write_list_file(run.current_assignments, target.written(), target.lock)
                .has_value());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
    std::remove(path.c_str());
}

BENCHMARK(list_read)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(list_write)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
