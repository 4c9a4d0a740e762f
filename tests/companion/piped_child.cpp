// SPDX-License-Identifier: MIT
#include "piped_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace companion_testing {

namespace {

std::vector<char*> pointers_to(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

void close_descriptor(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

}  // namespace

piped_child::~piped_child() {
    stop_child(*this);
}

void start_child(piped_child& child, const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment) {
    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = environment;
    std::vector<char*> argument_pointers = pointers_to(arguments);
    std::vector<char*> variable_pointers = pointers_to(variables);
    // A child that has ended must not end the test when it is written to.
    std::signal(SIGPIPE, SIG_IGN);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        execve(argument_pointers[0], argument_pointers.data(), variable_pointers.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    child.pid = pid;
    child.input = in[1];
    child.output = out[0];
}

std::optional<std::string> read_line(piped_child& child, int also) {
    for (;;) {
        if (const std::size_t end = child.pending.find('\n'); end != std::string::npos) {
            std::string line = child.pending.substr(0, end);
            child.pending.erase(0, end + 1);
            return line;
        }
        if (child.output < 0)
            return std::nullopt;
        pollfd fds[2] = {{child.output, POLLIN, 0}, {also, POLLIN, 0}};
        if (poll(fds, also >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (fds[0].revents == 0 && also >= 0 && fds[1].revents != 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = read(child.output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close_descriptor(child.output);
            continue;
        }
        child.pending.append(buffer, static_cast<std::size_t>(n));
    }
}

void write_line(piped_child& child, const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(child.input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

void close_input(piped_child& child) {
    close_descriptor(child.input);
}

std::vector<std::string> read_to_end(piped_child& child) {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = read_line(child))
        lines.push_back(std::move(*line));
    return lines;
}

int wait_for_exit(piped_child& child) {
    close_input(child);
    close_descriptor(child.output);
    int status = -1;
    if (child.pid > 0) {
        while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        child.pid = -1;
    }
    return status;
}

void stop_child(piped_child& child, int signal) {
    if (child.pid > 0)
        kill(child.pid, signal);
    wait_for_exit(child);
}

}  // namespace companion_testing
