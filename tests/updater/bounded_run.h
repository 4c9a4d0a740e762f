// SPDX-License-Identifier: MIT
#pragma once
// Runs that a fault would make block for ever or eat all memory end instead, so that such a
// fault fails its test rather than hanging it or the machine.

#include <string>
#include <vector>

#include "sandbox_home.h"

namespace updater_testing {

// Ends the child with SIGALRM after `seconds` and, without sanitizers, refuses it memory
// past a bound.
void bound_the_run(testing_support::run_request& request, unsigned seconds = 20);

// The two kinds of run that replace the list: a --set, and a login that adds a default.
extern const std::vector<std::vector<std::string>> list_replacing_runs;
std::string run_kind(const std::vector<std::string>& arguments);

testing_support::run_result run_bounded(const sandbox_home& sandbox,
                                        const std::vector<std::string>& arguments);

}  // namespace updater_testing
