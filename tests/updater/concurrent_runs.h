// SPDX-License-Identifier: MIT
#pragma once
// Runs of one user at the same time, and the lock they take, as the program tests drive them.

#include <functional>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "common/process.h"
#include "formats/dir_assignment.h"
#include "sandbox_home.h"

namespace updater_testing {

// The lock file beside the list.
inline const std::string lock_name = ".homeplaces.dirs.lock";

// The assignments a list file's text holds, read as the updater reads them.
updater::assignment_list list_of_text(const std::string& text);

bool has_name(const updater::assignment_list& list, const std::string& name);

// Starts every request at once and waits for all of them.
std::vector<testing_support::run_result> run_all(
    const std::vector<testing_support::run_request>& requests);

// Forty --set runs of forty names, NEW0 to NEW39, each request shaped by `shape` after the
// environment is set.
std::vector<testing_support::run_result> forty_set_runs(
    const sandbox_home& sandbox,
    const std::function<void(testing_support::run_request&, int)>& shape);

// Every run saved, silently, and the list at `list_path` holds each name and OLD.
void expect_all_forty(const std::vector<testing_support::run_result>& results,
                      const std::string& list_path);

// Holds the lock the updater takes, as another run of the same user would.
struct held_lock {
    explicit held_lock(const std::string& lock_file);
    ~held_lock() { release(); }
    held_lock(const held_lock&) = delete;
    held_lock& operator=(const held_lock&) = delete;
    void release();
    int descriptor;
};

}  // namespace updater_testing
