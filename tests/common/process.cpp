// SPDX-License-Identifier: MIT
#include "common/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace testing_support {

namespace {

void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::abort();
    }
}

// What the harness itself changes: SIGPIPE is ignored so that feeding the input of a child
// that has exited cannot end the test.
void ignore_broken_pipes_in_the_harness() {
    static const bool ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)ignored;
}

// The program under test gets SIGPIPE's default back and nothing blocked, so that it can die of
// a broken pipe like anywhere else.
void restore_signals_in_child() {
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A started child and the harness's ends of its three pipes.
struct spawned_child {
    pid_t pid;
    int input;  // -1 once closed
    int output;
    int error;
};

struct command {
    std::string executable;
    std::vector<std::string> arguments;  // argv, from argv[0]
};

// What is executed: a wrapper such as the memory checker's runs as
// WRAPPER PROGRAM ARGV0 ARGUMENTS...
command command_of(const run_request& request) {
    command result{request.program, {request.argv0.value_or(request.program)}};
    result.arguments.insert(result.arguments.end(), request.arguments.begin(),
                            request.arguments.end());
    const char* wrapper = std::getenv("BRINDLE_TEST_WRAPPER");
    if (wrapper != nullptr && wrapper[0] != '\0' && !request.empty_argument_vector) {
        result.executable = wrapper;
        result.arguments.insert(result.arguments.begin(), {result.executable, request.program});
    }
    return result;
}

std::vector<char*> pointers_to(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Forks and execs the request's program with its standard streams on fresh pipes.
spawned_child spawn(const run_request& request) {
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(out);
    make_pipe(err);

    command to_run = command_of(request);
    std::vector<char*> argv =
        request.empty_argument_vector ? std::vector<char*>{nullptr} : pointers_to(to_run.arguments);
    std::vector<std::string> env_copy = request.environment;
    std::vector<char*> envp = pointers_to(env_copy);

    ignore_broken_pipes_in_the_harness();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::abort();
    }
    if (pid == 0) {
        restore_signals_in_child();
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (!request.working_directory.empty() && chdir(request.working_directory.c_str()) != 0)
            _exit(126);
        if (request.in_child)
            request.in_child();
        execve(to_run.executable.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    return {pid, in[1], out[0], err[0]};
}

// Reads what one output has ready; false once it is closed.
bool drain(int fd, std::string& into) {
    char buffer[65536];
    const ssize_t r = read(fd, buffer, sizeof buffer);
    if (r > 0) {
        into.append(buffer, static_cast<size_t>(r));
        return true;
    }
    return r < 0 && errno == EINTR;
}

// Writes what the input pipe takes of the rest of the input; closes it when all is written or
// the child will take no more.
void feed(spawned_child& child, std::string_view input, size_t& written) {
    const ssize_t w = write(child.input, input.data() + written, input.size() - written);
    if (w > 0)
        written += static_cast<size_t>(w);
    if (w < 0 && errno != EINTR)
        written = input.size();
    if (written == input.size()) {
        close(child.input);
        child.input = -1;
    }
}

// Feeds the input and drains both outputs together, so that no pipe fills up, until the child
// has closed both outputs and the input is done; closes the harness's ends.
void pump(spawned_child& child, std::string_view input, run_result& result) {
    size_t written = 0;
    if (input.empty()) {
        close(child.input);
        child.input = -1;
    }
    bool out_open = true, err_open = true;
    while (out_open || err_open || child.input >= 0) {
        pollfd fds[3];
        int n = 0;
        int out_i = -1, err_i = -1, in_i = -1;
        if (out_open)
            fds[out_i = n++] = {child.output, POLLIN, 0};
        if (err_open)
            fds[err_i = n++] = {child.error, POLLIN, 0};
        if (child.input >= 0)
            fds[in_i = n++] = {child.input, POLLOUT, 0};
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (out_i >= 0 && fds[out_i].revents != 0)
            out_open = drain(child.output, result.out);
        if (err_i >= 0 && fds[err_i].revents != 0)
            err_open = drain(child.error, result.err);
        if (in_i >= 0 && fds[in_i].revents != 0)
            feed(child, input, written);
    }
    if (child.input >= 0)
        close(child.input);
    close(child.output);
    close(child.error);
}

// Reaps the child and records how it ended.
void wait_for(const spawned_child& child, run_result& result) {
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        result.signalled = true;
        result.signal = WTERMSIG(status);
    } else {
        result.exit_status = WEXITSTATUS(status);
    }
}

}  // namespace

std::vector<std::string> minimal_environment(std::initializer_list<std::string> settings) {
    std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
    for (const std::string& setting : settings) {
        const std::string_view name = std::string_view(setting).substr(0, setting.find('=') + 1);
        const auto same = std::find_if(environment.begin(), environment.end(),
                                       [&](const std::string& e) { return e.starts_with(name); });
        if (same != environment.end())
            *same = setting;
        else
            environment.push_back(setting);
    }
    return environment;
}

run_result run(const run_request& request) {
    spawned_child child = spawn(request);
    run_result result;
    pump(child, request.standard_input, result);
    wait_for(child, result);
    return result;
}

}  // namespace testing_support
