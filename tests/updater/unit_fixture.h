#pragma once
// In-process tests of the updater's pieces: a fresh run state and a temporary home.

#include <gtest/gtest.h>

#include <string>

#include "common/sandbox.h"

namespace updater_testing {

struct unit_test : ::testing::Test {
    testing_support::temp_dir dir;
    std::string home = dir / "home";
    std::string config_home = dir / "config";
    std::string system_config = dir / "system";

    // Nothing may reach the real home or the real system configuration.
    void SetUp() override;
    void TearDown() override { close_converter(); }
    static void close_converter();
    std::string list_path() const { return config_home + "/homeplaces.dirs"; }
};

}  // namespace updater_testing
