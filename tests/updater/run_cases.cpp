// SPDX-License-Identifier: MIT
#include "run_cases.h"

#include <gtest/gtest.h>

#include <string_view>

#include "bounded_run.h"
#include "common/privileges.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"

namespace updater_testing {

std::string in_sandbox(const sandbox_home& sandbox, const std::string& text) {
    const std::pair<std::string_view, std::string> names[] = {
        {"{home}", sandbox.home}, {"{config}", sandbox.config("")}, {"{dir}", sandbox.dir.path}};
    std::string expanded;
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [name, path] : names) {
            if (std::string_view(text).substr(at).starts_with(name)) {
                expanded += path;
                at += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            expanded += text[at++];
    }
    return expanded;
}

void check_run_case(sandbox_home& sandbox, const run_case& c) {
    if (c.unprivileged && !testing_support::running_as_root())
        GTEST_SKIP() << "needs root to run the program as a user for whom permission bits count";
    if (!c.defaults.empty())
        sandbox.write_defaults(c.defaults);
    if (c.list)
        sandbox.write_list(in_sandbox(sandbox, *c.list));
    if (c.prepare)
        c.prepare(sandbox);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(in_sandbox(sandbox, argument));
    testing_support::run_result result;
    if (c.unprivileged) {
        result = sandbox.run_unprivileged(arguments);
    } else if (c.bounded) {
        result = run_bounded(sandbox, arguments);
    } else {
        testing_support::run_request request;
        request.arguments = arguments;
        request.in_child = c.in_child;
        result = sandbox.run_request(request);
    }
    EXPECT_FALSE(result.signalled) << "signal " << result.signal;
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    EXPECT_EQ(result.out, in_sandbox(sandbox, c.out));
    EXPECT_EQ(result.err, in_sandbox(sandbox, c.err));
    if (c.list_after) {
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
                  std::string(updater::list_file_header) + in_sandbox(sandbox, *c.list_after));
    }
    if (c.then)
        c.then(sandbox);
}

TEST_P(RunCases, WhatTheRunSaysAndLeaves) {
    sandbox_home sandbox;
    check_run_case(sandbox, GetParam());
}

}  // namespace updater_testing
