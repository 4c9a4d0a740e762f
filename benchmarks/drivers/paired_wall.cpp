// SPDX-License-Identifier: MIT
// Wall times of programs run side by side: each round runs every program once with the same
// arguments, in an order that rotates from round to round, so that a busy spell of a shared
// machine falls on all of them alike. Prints, for each program, the median over the rounds of
// its time over the last program's in the same round.
//   paired_wall ROUNDS STATUS PROGRAM... -- [ARGUMENT...]
// Every run is checked: it must end with STATUS and write what that program's first run wrote
// (left in paired.N.out and paired.N.err of the working directory, for the caller to check).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace paired_wall {

namespace {

constexpr int warmup_rounds = 3;

struct captured {
    int out = -1;
    int err = -1;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "paired_wall: %s\n", what.c_str());
    std::exit(1);
}

std::string file_text(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

double seconds_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One run of `arguments` with its output in the files; its wall time in seconds.
double timed_run(std::vector<char*>& arguments, const captured& into, int expected_status,
                 const std::string& name) {
    for (int descriptor : {into.out, into.err})
        if (ftruncate(descriptor, 0) != 0 || lseek(descriptor, 0, SEEK_SET) != 0)
            fail("cannot empty the output of " + name);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, into.out, 1);
    posix_spawn_file_actions_adddup2(&actions, into.err, 2);
    pid_t child = 0;
    const double start = seconds_now();
    const int error =
        posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    int status = 0;
    const bool waited = error == 0 && waitpid(child, &status, 0) == child;
    const double took = seconds_now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (!waited)
        fail("cannot run " + name);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status)
        fail(name + " ended with status " + std::to_string(status) + ", not " +
             std::to_string(expected_status));
    return took;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int run(int argc, char** argv) {
    if (argc < 5)
        fail("usage: paired_wall ROUNDS STATUS PROGRAM... -- [ARGUMENT...]");
    const int rounds = std::atoi(argv[1]);
    const int expected_status = std::atoi(argv[2]);
    std::vector<std::string> programs;
    int at = 3;
    for (; at < argc && std::string_view(argv[at]) != "--"; ++at)
        programs.emplace_back(argv[at]);
    if (at == argc || programs.empty() || rounds <= 0)
        fail("usage: paired_wall ROUNDS STATUS PROGRAM... -- [ARGUMENT...]");
    std::vector<char*> shared(argv + at + 1, argv + argc);

    const std::size_t count = programs.size();
    std::vector<captured> outputs(count);
    std::vector<std::string> first_out(count), first_err(count);
    std::vector<std::vector<double>> ratios(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string stem = "paired." + std::to_string(i);
        outputs[i].out =
            open((stem + ".out").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        outputs[i].err =
            open((stem + ".err").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (outputs[i].out < 0 || outputs[i].err < 0)
            fail("cannot make " + stem + ".out and .err");
    }
    std::vector<double> took(count);
    for (int round = -warmup_rounds; round < rounds; ++round) {
        for (std::size_t step = 0; step < count; ++step) {
            const std::size_t i = (static_cast<std::size_t>(round + warmup_rounds) + step) % count;
            std::vector<char*> arguments{programs[i].data()};
            arguments.insert(arguments.end(), shared.begin(), shared.end());
            arguments.push_back(nullptr);
            took[i] = timed_run(arguments, outputs[i], expected_status, programs[i]);
            const std::string stem = "paired." + std::to_string(i);
            std::string out = file_text(stem + ".out");
            std::string err = file_text(stem + ".err");
            if (round == -warmup_rounds) {
                first_out[i] = std::move(out);
                first_err[i] = std::move(err);
            } else if (out != first_out[i] || err != first_err[i]) {
                fail(programs[i] + " wrote other output than on its first run");
            }
        }
        if (round >= 0)
            for (std::size_t i = 0; i < count; ++i)
                ratios[i].push_back(took[i] / took[count - 1]);
    }
    // The first run's output stays for the caller's check.
    for (std::size_t i = 0; i < count; ++i) {
        const std::string stem = "paired." + std::to_string(i);
        std::ofstream(stem + ".out", std::ios::binary) << first_out[i];
        std::ofstream(stem + ".err", std::ios::binary) << first_err[i];
    }
    for (std::size_t i = 0; i < count; ++i)
        std::printf("%.3f%s", median(ratios[i]), i + 1 < count ? " " : "\n");
    return 0;
}

}  // namespace paired_wall

int main(int argc, char** argv) {
    return paired_wall::run(argc, argv);
}
