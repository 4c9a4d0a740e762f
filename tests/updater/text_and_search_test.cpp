// SPDX-License-Identifier: MIT
// Text helpers, the home-relative form of --set, and where configuration files are found.
#include <unistd.h>

#include <cstdlib>

#include "steps/configuration_search.h"
#include "steps/run_state.h"
#include "support/home_relative_path.h"
#include "support/text_utilities.h"
#include "unit_fixture.h"

namespace {

using updater::text_list;
using updater_testing::unit_test;
using ConfigurationSearch = unit_test;

// Checks the updater's string helpers and its search for configuration files by calling them in
// this process. The first three tests are tables of input and result and need no fixture. The
// ConfigurationSearch tests take their home, variables and run state from unit_test and change the
// variables between calls, which works because the functions look at the environment anew each
// time.
TEST(SplitColonList, KeepsInnerAndLeadingEmptyElementsButNoTrailingOne) {
    struct row {
        const char* text;
        // A colon ends an element, so "::" ends two empty ones, and the nothing after the last
        // colon is not counted as a third.
        text_list elements;
    } rows[] = {
        {nullptr, {}},     {"", {}},
        {"a", {"a"}},      {"a::b", {"a", "", "b"}},
        {":a", {"", "a"}}, {"a:", {"a"}},
        {"::", {"", ""}},  {"/etc/a::/etc/b", {"/etc/a", "", "/etc/b"}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(updater::split_colon_list(r.text), r.elements) << (r.text ? r.text : "(absent)");
    }
}

TEST(ChopTrailingBlanks, RemovesSpacesAndTabsOnly) {
    struct row {
        std::string text, chopped;
    } rows[] = {
        {"a \t ", "a"}, {" \t", ""}, {"a\r", "a\r"}, {"a b", "a b"}, {"a\n", "a\n"},
    };
    // Not const, because the helper cuts the string in place.
    for (row& r : rows) {
        updater::chop_trailing_blanks(r.text);
        EXPECT_EQ(r.text, r.chopped);
    }
}

TEST(HomeRelativePath, StripsTheHomeOnlyAtAComponentBoundary) {
    struct row {
        const char* home;
        const char* path;
        // "/home/anna/x" also begins with "/home/ann", but no slash follows there, so it comes
        // back whole. Extra slashes after the home go with it, and a home may itself end in one.
        const char* result;
    } rows[] = {
        {"/home/ann", "/home/ann/Work/Desk", "Work/Desk"},
        {"/home/ann", "/home/ann", ""},
        {"/home/ann", "/home/ann/", ""},
        {"/home/ann", "/home/ann///x", "x"},
        {"/home/ann", "/home/anna/x", "/home/anna/x"},
        {"/home/ann", "/srv/x", "/srv/x"},
        {"/home/ann/", "/home/ann/x", "x"},
        {"/", "/x", "x"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(updater::home_relative_path(r.home, r.path), r.result) << r.home << " " << r.path;
    }
}

TEST_F(ConfigurationSearch, AbsoluteFormPutsRelativePathsBelowTheHome) {
    EXPECT_EQ(updater::absolute_form(home, "Music"), home + "/Music");
    // An empty path yields the home with a slash at its end, not the bare home.
    EXPECT_EQ(updater::absolute_form(home, ""), home + "/");
    EXPECT_EQ(updater::absolute_form(home, "/srv/x"), "/srv/x");
}

TEST_F(ConfigurationSearch, ConfigHomeFileFallsBackToDotConfigWhenTheVariableIsEmpty) {
    EXPECT_EQ(updater::config_home_file(run.home, "homeplaces.dirs"),
              config_home + "/homeplaces.dirs");
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(updater::config_home_file(run.home, "homeplaces.dirs"),
              home + "/.config/homeplaces.dirs");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(updater::config_home_file(run.home, "homeplaces.dirs"),
              home + "/.config/homeplaces.dirs");
}

TEST_F(ConfigurationSearch, ConfigSearchListsRegularFilesPerUserFirstThenSystemInOrder) {
    std::string a = dir / "a", b = dir / "b", c = dir / "c";
    testing_support::write_file(config_home + "/f", "");
    testing_support::write_file(b + "/f", "");
    testing_support::write_file(dir / "target", "");
    testing_support::make_directories(a);
    ASSERT_EQ(0, symlink((dir / "target").c_str(), (a + "/f").c_str()));
    testing_support::make_directories(c + "/f");  // a directory is not a copy
    setenv("XDG_CONFIG_DIRS", (c + ":" + b + "::" + a).c_str(), 1);
    EXPECT_EQ(updater::config_search(run.home, "f"),
              (text_list{config_home + "/f", b + "/f", a + "/f"}));

    setenv("XDG_CONFIG_DIRS", "", 1);
    EXPECT_EQ(updater::config_search(run.home, "f"), text_list{config_home + "/f"});

    std::remove((config_home + "/f").c_str());
    testing_support::make_directories(config_home + "/f");
    EXPECT_TRUE(updater::config_search(run.home, "f").empty());
}

}  // namespace
