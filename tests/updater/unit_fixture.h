// SPDX-License-Identifier: MIT
#pragma once
// In-process tests of the updater's pieces: a fresh run state and a temporary home.

#include <gtest/gtest.h>

#include <string>

#include "common/sandbox.h"
#include "steps/run_state.h"

namespace updater_testing {

struct unit_test : ::testing::Test {
    testing_support::temp_dir dir;
    std::string home = dir / "home";
    std::string config_home = dir / "config";
    std::string system_config = dir / "system";

    updater::run_state run;  // fresh for every test, its home the temporary one

    // Nothing may reach the real home or the real system configuration.
    void SetUp() override;
    void TearDown() override { close_converter(); }
    void close_converter();
    std::string list_path() const { return config_home + "/homeplaces.dirs"; }
    // The list read and written as a run does, through the per-user list file.
    void read_list();
    bool write_list();
};

}  // namespace updater_testing
