// SPDX-License-Identifier: MIT
// The defaults file: its lines, and which copy is read.
#include <cstdlib>
#include <optional>

#include "run/run_end_message.h"
#include "steps/defaults_file.h"
#include "steps/run_state.h"
#include "unit_fixture.h"

namespace {

using updater::dir_assignment;
using updater_testing::unit_test;
using DefaultsFile = unit_test;

// The key ends at a blank or at `=`, then blanks and at most one `=` are skipped, and the rest is
// the value as it stands. So `DESKTOP==Desktop` gives `=Desktop`, and blanks at the end of `Music
// ` are kept. A line without a key or a value gives nothing.
TEST(ParseDefaultsLine, KeyThenOptionalEqualsThenTheRestOfTheLine) {
    struct row {
        std::string line;
        std::optional<dir_assignment> result;
    } rows[] = {
        {"DESKTOP=Desktop", dir_assignment{"DESKTOP", "Desktop"}},
        {"DESKTOP = Desktop", dir_assignment{"DESKTOP", "Desktop"}},
        {"DESKTOP Desktop", dir_assignment{"DESKTOP", "Desktop"}},
        {"\tMUSIC=Music", dir_assignment{"MUSIC", "Music"}},
        {"MUSIC=My Music", dir_assignment{"MUSIC", "My Music"}},
        {"MUSIC=Music  ", dir_assignment{"MUSIC", "Music  "}},
        {"DESKTOP==Desktop", dir_assignment{"DESKTOP", "=Desktop"}},
        {"DOCS=Documents/Work", dir_assignment{"DOCS", "Documents/Work"}},
        {"PUBLIC=/srv/Public", dir_assignment{"PUBLIC", "/srv/Public"}},
        {"=Desktop", std::nullopt},
        {"DESKTOP=", std::nullopt},
        {"DESKTOP =  ", std::nullopt},
        {"DESKTOP", std::nullopt},
        {"# DESKTOP=Desktop", std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
    };
    for (const row& r : rows) {
        EXPECT_EQ(updater::parse_defaults_line(r.line), r.result) << r.line;
    }
}

TEST_F(DefaultsFile, OnlyTheFirstCopyIsReadInFileOrder) {
    std::string a = dir / "a", b = dir / "b";
    setenv("XDG_CONFIG_DIRS", (a + ":" + b).c_str(), 1);
    std::string long_value(3000, 'x');
    testing_support::write_file(
        a + "/homeplaces.defaults",
        "# comment\nDOWNLOAD=Downloads\nDESKTOP=Desktop\nLONG=" + long_value + "\nDESKTOP=Again\n");
    testing_support::write_file(b + "/homeplaces.defaults", "MUSIC=Music\n");
    EXPECT_FALSE(updater::read_defaults_file(run));
    const updater::assignment_list& d = run.default_assignments;
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].name, "DOWNLOAD");
    EXPECT_EQ(d[1].name, "DESKTOP");
    EXPECT_EQ(d[2].path, long_value);  // one line, however long
    EXPECT_EQ(d[3].path, "Again");
}

TEST_F(DefaultsFile, NameUnfitForAShellIsSkippedWithAMessage) {
    testing_support::write_file(config_home + "/homeplaces.defaults",
                                "X$(touch${IFS}f)Y=Run\nDESKTOP=Desktop\nA-B=AB\nx_9=Nine\n"
                                "`id`=Id\nMUSIC\"=Music\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(updater::read_defaults_file(run));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Invalid name in homeplaces.defaults: X$(touch${IFS}f)Y\n"
              "Invalid name in homeplaces.defaults: A-B\n"
              "Invalid name in homeplaces.defaults: `id`\n"
              "Invalid name in homeplaces.defaults: MUSIC\"\n");
    EXPECT_EQ(run.default_assignments,
              (updater::assignment_list{{"DESKTOP", "Desktop"}, {"x_9", "Nine"}}));
}

TEST_F(DefaultsFile, PerUserCopyOfCommentsOnlyHidesTheSystemCopies) {
    testing_support::write_file(config_home + "/homeplaces.defaults", "# nothing here\n");
    testing_support::write_file(system_config + "/homeplaces.defaults", "MUSIC=Music\n");
    EXPECT_FALSE(updater::read_defaults_file(run));
    EXPECT_TRUE(run.default_assignments.empty());
}

TEST_F(DefaultsFile, NoDefaultsFileEndsTheRun) {
    const updater::step_result end = updater::read_defaults_file(run);
    ASSERT_TRUE(end);
    EXPECT_EQ(updater::run_end_message(*end), "No default user directories\n");
}

}  // namespace
