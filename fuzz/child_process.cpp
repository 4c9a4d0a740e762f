// SPDX-License-Identifier: MIT
#include "child_process.h"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "property_check.h"

// The inline 8-bit coverage counters that libFuzzer reads; the linker marks their bounds.
extern "C" {
extern std::uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern std::uint8_t __stop___sancov_cntrs[] __attribute__((weak));
}

namespace fuzzing {

namespace {

struct child_channels {
    int out = -1;
    int err = -1;
    std::uint8_t* own_counters = nullptr;  // the counter section libFuzzer reads
    std::uint8_t* counters = nullptr;      // shared with the child, as big as that section
    std::size_t counter_count = 0;
};

child_channels& channels() {
    static child_channels made = [] {
        child_channels c;
        c.out = memfd_create("child-stdout", MFD_CLOEXEC);
        c.err = memfd_create("child-stderr", MFD_CLOEXEC);
        require(c.out >= 0 && c.err >= 0, "the child's output files can be made");
        std::uint8_t* start = __start___sancov_cntrs;
        const std::uint8_t* stop = __stop___sancov_cntrs;
        if (start != nullptr && stop > start) {
            c.own_counters = start;
            c.counter_count = static_cast<std::size_t>(stop - start);
            void* area = mmap(nullptr, c.counter_count, PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
            require(area != MAP_FAILED, "the shared coverage area can be mapped");
            c.counters = static_cast<std::uint8_t*>(area);
        }
        return c;
    }();
    return made;
}

void empty_file(int descriptor) {
    require(ftruncate(descriptor, 0) == 0 && lseek(descriptor, 0, SEEK_SET) == 0,
            "the child's output files can be emptied");
}

std::string file_content(int descriptor) {
    struct stat status {};
    require(fstat(descriptor, &status) == 0, "the child's output can be measured");
    std::string content(static_cast<std::size_t>(status.st_size), '\0');
    require(pread(descriptor, content.data(), content.size(), 0) ==
                static_cast<ssize_t>(content.size()),
            "the child's output can be read");
    return content;
}

// Last of the child's exit handlers: hands the coverage back and ends the child before
// libFuzzer's own handler would call an exit from inside the target a crash. No leak check:
// it would cost more than the whole run, and the memory checking of the programs has one.
void finish_child(int status, void*) {
    const child_channels& c = channels();
    if (c.counters != nullptr)
        std::memcpy(c.counters, c.own_counters, c.counter_count);
    _exit(status);
}

[[noreturn]] void be_child(const std::function<int()>& body) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const child_channels& c = channels();
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input < 0 || dup2(null_input, 0) < 0 || dup2(c.out, 1) < 0 || dup2(c.err, 2) < 0)
        _exit(125);
    close(null_input);
    // The body may close standard error; sanitizer reports still reach the captured file.
    const int report = dup(2);
    // The interface takes the descriptor's number in a pointer.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    void* const report_descriptor = reinterpret_cast<void*>(static_cast<std::intptr_t>(report));
    __sanitizer_set_report_fd(report_descriptor);
    on_exit(finish_child, nullptr);
    std::exit(body());
}

}  // namespace

child_outcome run_in_child(const std::function<int()>& body) {
    child_channels& c = channels();
    empty_file(c.out);
    empty_file(c.err);
    if (c.counters != nullptr)
        std::memset(c.counters, 0, c.counter_count);
    // Whatever the parent has buffered must not come out of the child too.
    std::fflush(nullptr);

    const pid_t child = fork();
    require(child >= 0, "a child can be forked");
    if (child == 0)
        be_child(body);

    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0)
        require(errno == EINTR, "the child can be waited for");

    if (c.counters != nullptr) {
        for (std::size_t i = 0; i < c.counter_count; ++i)
            c.own_counters[i] = std::max(c.own_counters[i], c.counters[i]);
    }

    child_outcome outcome;
    outcome.exited = WIFEXITED(wait_status);
    outcome.status = outcome.exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
    outcome.out = file_content(c.out);
    outcome.err = file_content(c.err);
    return outcome;
}

void require_clean_exit(const child_outcome& outcome, std::initializer_list<int> statuses) {
    if (outcome.exited &&
        std::find(statuses.begin(), statuses.end(), outcome.status) != statuses.end())
        return;
    std::fprintf(stderr, "child %s %d; its standard error:\n%s\n",
                 outcome.exited ? "exited with status" : "was killed by signal", outcome.status,
                 outcome.err.c_str());
    require(false, "the child ends with an expected status");
}

}  // namespace fuzzing
