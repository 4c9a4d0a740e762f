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
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(out);
    make_pipe(err);

    std::vector<std::string> args;
    args.push_back(request.argv0.value_or(request.program));
    args.insert(args.end(), request.arguments.begin(), request.arguments.end());
    // A wrapper such as the memory checker's runs as WRAPPER PROGRAM ARGV0 ARGUMENTS...
    std::string executable = request.program;
    const char* wrapper = std::getenv("BRINDLE_TEST_WRAPPER");
    if (wrapper != nullptr && wrapper[0] != '\0' && !request.empty_argument_vector) {
        executable = wrapper;
        args.insert(args.begin(), {executable, request.program});
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    if (!request.empty_argument_vector) {
        for (auto& a : args)
            argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env_copy = request.environment;
    std::vector<char*> envp;
    envp.reserve(env_copy.size() + 1);
    for (auto& e : env_copy)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    ignore_broken_pipes_in_the_harness();
    pid_t pid = fork();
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
        execve(executable.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);

    // Feed stdin and drain both outputs together so that no pipe fills up.
    run_result result;
    size_t written = 0;
    int in_fd = in[1];
    if (request.standard_input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    bool out_open = true, err_open = true;
    char buf[65536];
    while (out_open || err_open || in_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        int out_i = -1, err_i = -1, in_i = -1;
        if (out_open)
            fds[out_i = n++] = {out[0], POLLIN, 0};
        if (err_open)
            fds[err_i = n++] = {err[0], POLLIN, 0};
        if (in_fd >= 0)
            fds[in_i = n++] = {in_fd, POLLOUT, 0};
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        auto drain = [&](int i, int fd, std::string& into, bool& open) {
            if (i < 0 || fds[i].revents == 0)
                return;
            ssize_t r = read(fd, buf, sizeof buf);
            if (r > 0) {
                into.append(buf, static_cast<size_t>(r));
            } else if (r == 0 || errno != EINTR) {
                open = false;
            }
        };
        drain(out_i, out[0], result.out, out_open);
        drain(err_i, err[0], result.err, err_open);
        if (in_i >= 0 && fds[in_i].revents != 0) {
            ssize_t w = write(in_fd, request.standard_input.data() + written,
                              request.standard_input.size() - written);
            if (w > 0)
                written += static_cast<size_t>(w);
            if (w < 0 && errno != EINTR)
                written = request.standard_input.size();
            if (written == request.standard_input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    close(out[0]);
    close(err[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        result.signalled = true;
        result.signal = WTERMSIG(status);
    } else {
        result.exit_status = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace testing_support
