// SPDX-License-Identifier: MIT
// `test` over any argument vector: the operands are the input's bytes split at each NUL, and
// the program is invoked as "[" when the last of them is "]".
// In a UTF-8 locale the run ends with status 0, 1 or 2, writes nothing on standard output,
// writes one diagnostic line exactly when the status is 2, and allocates nothing while it
// evaluates an expression that turns out true or false. (The quoting target covers the other
// locales of the diagnostics.)

#include <sanitizer/allocator_interface.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "program_entry.h"
#include "property_check.h"
#include "scratch_directory.h"

namespace fuzzing {

namespace {

// Status of a child whose true or false evaluation allocated.
constexpr int allocated_status = 96;

bool counting = false;
std::size_t allocations = 0;

void count_allocation(const volatile void*, std::size_t) {
    if (counting)
        ++allocations;
}

void ignore_release(const volatile void*) {}

std::vector<std::string> operands_of(std::string_view input) {
    std::vector<std::string> operands;
    while (!input.empty()) {
        const std::size_t end = input.find('\0');
        operands.emplace_back(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    return operands;
}

int evaluate_in_child(std::vector<char*>& words, const char* locale) {
    setenv("LC_ALL", locale, 1);
    evaluator::start_up(static_cast<int>(words.size()) - 1, words.data());
    counting = true;
    const int status = evaluator::evaluate_command_line();
    counting = false;
    return allocations == 0 ? status : allocated_status;
}

void check_run(std::vector<std::string> operands, const char* locale) {
    std::string program = !operands.empty() && operands.back() == "]" ? "[" : "test";
    std::vector<char*> words{program.data()};
    for (std::string& operand : operands)
        words.push_back(operand.data());
    words.push_back(nullptr);

    const child_outcome outcome = run_in_child([&] { return evaluate_in_child(words, locale); });
    require(!(outcome.exited && outcome.status == allocated_status),
            "a true or false evaluation allocates nothing");
    require_clean_exit(outcome, {0, 1, 2});
    if (!outcome.out.empty() || (outcome.status == 2) != !outcome.err.empty())
        std::fprintf(stderr, "standard output:\n%s\nstandard error:\n%s\n", outcome.out.c_str(),
                     outcome.err.c_str());
    require(outcome.out.empty(), "nothing is written on standard output");
    if (outcome.status == 2) {
        require(outcome.err.starts_with(program + ": ") && outcome.err.ends_with('\n') &&
                    outcome.err.find('\n') == outcome.err.size() - 1,
                "an error is one diagnostic line");
    } else {
        require(outcome.err.empty(), "a true or false expression writes no diagnostic");
    }
}

}  // namespace

}  // namespace fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace fuzzing;
    __sanitizer_install_malloc_and_free_hooks(count_allocation, ignore_release);
    // The counter must see what it is meant to catch.
    counting = true;
    void* volatile block = std::malloc(1);
    std::free(block);
    counting = false;
    require(allocations == 1, "the allocation counter sees an allocation");
    allocations = 0;
    // Loaded once here, the locale costs the children nothing.
    require(std::setlocale(LC_ALL, "C.UTF-8") != nullptr, "the locale exists");
    // An empty directory: no system alias file decides the quotation marks.
    setenv("CHARSETALIASDIR", scratch_directory().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzing;
    const std::vector<std::string> operands =
        operands_of({reinterpret_cast<const char*>(data), size});
    check_run(operands, "C.UTF-8");
    return 0;
}
