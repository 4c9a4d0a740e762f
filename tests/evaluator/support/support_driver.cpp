// SPDX-License-Identifier: MIT
// Runs one piece of the process support the way `test` starts up, so that tests can watch
// the process from outside: its status, its signal and its two output streams.
//
//   null-name                      record a null program name, as an exec with an empty
//                                  argument vector would have given on older kernels, once
//                                  the locale and the catalogue are set up
//   names                          print the recorded program name and short name, then
//                                  report "extra argument %s" with status 0
//   report STATUS ERRNUM FORMAT [TEXT...]
//                                  print "before", report_error with up to three texts,
//                                  then print "returned"
//   overflow                       report "%s%s" with two texts of 1100 MiB each
//   format-memory MIB              report "<%s>" with a text of MIB mebibytes while the
//                                  address space leaves no room for a second copy
//   write TEXT [STATUS]            write TEXT to standard output, return STATUS
//   unbuffered-write TEXT          the same with an unbuffered standard output
//   error-write TEXT               write TEXT to standard error
//   allocate BYTES / reallocate BYTES
//                                  print "before", ask for the block, print "after"
//
// With CATALOGUE_DIR set, the text domain "brindle" is bound to that directory.

#include <errno.h>
#include <libintl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "support/allocation.h"
#include "support/closing_standard_output.h"
#include "support/diagnostic_output.h"
#include "support/program_name.h"

namespace {

// A NUL-terminated run of `pieces` MiB of 'x' that occupies one MiB of memory: the same
// shared page range mapped again and again, followed by a zero page.
const char* huge_text(std::size_t pieces) {
    const std::size_t piece = std::size_t{1} << 20;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const int fd = memfd_create("huge-text", 0);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(piece)) != 0)
        std::abort();
    void* fill = mmap(nullptr, piece, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (fill == MAP_FAILED)
        std::abort();
    std::memset(fill, 'x', piece);
    munmap(fill, piece);
    auto* base = static_cast<char*>(mmap(nullptr, pieces * piece + page, PROT_NONE,
                                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (base == MAP_FAILED)
        std::abort();
    for (std::size_t i = 0; i < pieces; ++i) {
        if (mmap(base + i * piece, piece, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED)
            std::abort();
    }
    if (mmap(base + pieces * piece, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
             0) == MAP_FAILED)
        std::abort();
    return base;
}

// Current address-space use, from /proc/self/statm (in pages).
std::size_t address_space_bytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1)
        std::abort();
    std::fclose(statm);
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

int format_memory(std::size_t mebibytes) {
    const std::size_t length = mebibytes << 20;
    char* text = static_cast<char*>(evaluator::allocate_or_fail(length + 1));
    std::memset(text, 'y', length);
    text[length] = '\0';
    // Room for a little more, but not for the formatted copy of the text.
    const rlimit limit{address_space_bytes() + length / 2, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::abort();
    evaluator::report_error(0, 0, "<%s>", text);
    std::puts("returned");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool null_name = argc >= 2 && std::string_view(argv[1]) == "null-name";
    if (!null_name)
        evaluator::record_program_name(argv[0]);
    std::setlocale(LC_ALL, "");
    if (const char* catalogues = std::getenv("CATALOGUE_DIR"); catalogues != nullptr) {
        bindtextdomain("brindle", catalogues);
        textdomain("brindle");
    }
    // Later than `test` does it, so that a translation of its message could be seen.
    if (null_name)
        evaluator::record_program_name(nullptr);
    evaluator::exit_failure_status = 2;
    std::atexit(evaluator::finish_standard_output);
    if (argc < 2)
        return 0;

    const std::string_view mode = argv[1];
    auto argument = [&](int index) -> const char* { return index < argc ? argv[index] : ""; };
    if (mode == "names") {
        std::printf("%s\n%s\n", program_invocation_name, program_invocation_short_name);
        evaluator::report_error(0, 0, "extra argument %s", "'x'");
        return 0;
    }
    if (mode == "report") {
        std::puts("before");
        evaluator::report_error(std::atoi(argument(2)), std::atoi(argument(3)), argument(4),
                                argument(5), argument(6), argument(7));
        std::puts("returned");
        return 0;
    }
    if (mode == "overflow") {
        const char* text = huge_text(1100);
        evaluator::report_error(0, 0, "%s%s", text, text);
        std::puts("returned");
        return 0;
    }
    if (mode == "format-memory")
        return format_memory(std::strtoul(argument(2), nullptr, 10));
    if (mode == "write" || mode == "unbuffered-write") {
        if (mode == "unbuffered-write")
            std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::fputs(argument(2), stdout);
        return std::atoi(argument(3));
    }
    if (mode == "error-write") {
        std::fputs(argument(2), stderr);
        return 0;
    }
    if (mode == "allocate" || mode == "reallocate") {
        const std::size_t size = std::strtoull(argument(2), nullptr, 10);
        std::puts("before");
        void* block = mode == "allocate"
                          ? evaluator::allocate_or_fail(size)
                          : evaluator::reallocate_or_fail(evaluator::allocate_or_fail(16), size);
        std::puts("after");
        std::free(block);
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 99;
}
