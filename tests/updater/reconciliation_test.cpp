// SPDX-License-Identifier: MIT
// Reconciliation against a real temporary home, and the creation of directory paths.
#include <sys/stat.h>
#include <unistd.h>

#include "reconciliation.h"
#include "run_state.h"
#include "text_utilities.h"
#include "unit_fixture.h"

namespace {

using updater::assignment_list;
using updater_testing::unit_test;
using DirectoryCreation = unit_test;

struct Reconciliation : unit_test {
    struct outcome {
        std::string out, err;
    };
    outcome reconcile(assignment_list defaults, assignment_list current) {
        run.default_assignments = std::move(defaults);
        run.current_assignments = std::move(current);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        updater::reconcile_defaults(run);
        outcome o;
        o.out = testing::internal::GetCapturedStdout();
        o.err = testing::internal::GetCapturedStderr();
        return o;
    }
    std::string paths() const {
        std::string all;
        for (const auto& a : run.current_assignments)
            all += updater::join_text(a.name, "=", a.path, ";");
        return all;
    }
};

TEST_F(Reconciliation, FreshAccountGetsEveryDefaultInOrder) {
    auto o =
        reconcile({{"DESKTOP", "Desktop"}, {"DOWNLOAD", "Downloads"}, {"DOCS", "Doc//Work/"}}, {});
    EXPECT_EQ(paths(), "DESKTOP=Desktop;DOWNLOAD=Downloads;DOCS=Doc/Work/;");
    EXPECT_TRUE(run.list_changed);
    EXPECT_TRUE(testing_support::is_directory(home + "/Desktop"));
    EXPECT_TRUE(testing_support::is_directory(home + "/Doc/Work"));
    EXPECT_EQ(testing_support::file_mode(home + "/Downloads") & 0700, 0700);
    EXPECT_EQ(o.out + o.err, "");
}

TEST_F(Reconciliation, ExistingAssignmentsAreExaminedNotCreated) {
    testing_support::make_directories(home + "/Music");
    testing_support::make_directories(dir / "elsewhere");
    ASSERT_EQ(0, symlink((dir / "elsewhere").c_str(), (home + "/Linked").c_str()));
    testing_support::write_file(home + "/Plain", "");
    auto o = reconcile({{"MUSIC", "Music"}, {"LINK", "Linked"}, {"FILE", "Plain"}, {"GONE", "G"}},
                       {{"MUSIC", "Music"},
                        {"LINK", "Linked"},
                        {"FILE", "Plain"},
                        {"GONE", "Gone"},
                        {"OTHER", "/nowhere"}});
    EXPECT_EQ(paths(), "MUSIC=Music;LINK=Linked;FILE=;GONE=;OTHER=/nowhere;");
    EXPECT_EQ(o.err, home + "/Plain was removed, reassigning FILE to homedir\n" + home +
                         "/Gone was removed, reassigning GONE to homedir\n");
    EXPECT_FALSE(testing_support::exists(home + "/Gone"));
    EXPECT_FALSE(testing_support::exists(home + "/G"));
    EXPECT_TRUE(run.list_changed);
}

TEST_F(Reconciliation, NothingToDoChangesNothing) {
    testing_support::make_directories(home + "/Music");
    auto o = reconcile({{"MUSIC", "Music"}, {"MUSIC", "Other"}}, {{"MUSIC", "Music"}});
    EXPECT_FALSE(run.list_changed);
    EXPECT_EQ(paths(), "MUSIC=Music;");
    EXPECT_FALSE(testing_support::exists(home + "/Other"));
    EXPECT_EQ(o.out + o.err, "");
}

TEST_F(Reconciliation, UntranslatedNamesAreTakenOnlyWhenThatDirectoryExists) {
    testing_support::make_directories(home + "/Desktop");
    testing_support::make_directories(home + "/Templates");
    auto o =
        reconcile({{"DESKTOP", "Bureau"}, {"TEMPLATES", "Modeles"}, {"PUBLICSHARE", "Pub"}}, {});
    EXPECT_EQ(paths(), "DESKTOP=Desktop;TEMPLATES=Templates;PUBLICSHARE=Pub;");
    EXPECT_FALSE(testing_support::exists(home + "/Bureau"));
    EXPECT_TRUE(testing_support::is_directory(home + "/Pub"));
    EXPECT_EQ(o.out + o.err, "");
}

TEST_F(Reconciliation, ForceMovesAssignmentsToFreshNamesAndLeavesTheOldDirectory) {
    testing_support::make_directories(home + "/Desktop");
    testing_support::write_file(home + "/Desktop/keep", "x");
    run.force_mode = true;
    auto o = reconcile({{"DESKTOP", "Bureau"}, {"MUSIC", "Music"}, {"NEW", "Neu"}},
                       {{"DESKTOP", "Desktop"}, {"MUSIC", "Music"}});
    EXPECT_EQ(paths(), "DESKTOP=Bureau;MUSIC=Music;NEW=Neu;");
    EXPECT_EQ(o.out, "Moving DESKTOP directory from Desktop to Bureau\n");
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(testing_support::is_directory(home + "/Bureau"));
    EXPECT_EQ(testing_support::read_file(home + "/Desktop/keep"), "x");
    // Already the fresh name: not even created when missing.
    EXPECT_FALSE(testing_support::exists(home + "/Music"));
}

TEST_F(Reconciliation, DummyOutputCreatesNothingButCountsEveryChange) {
    run.dummy_target = dir / "out";
    run.force_mode = true;
    auto o = reconcile({{"DESKTOP", "Bureau"}, {"NEW", "/srv/x"}}, {{"DESKTOP", "Desktop"}});
    EXPECT_EQ(paths(), "DESKTOP=Bureau;NEW=/srv/x;");
    EXPECT_EQ(o.out, "Moving DESKTOP directory from Desktop to Bureau\n");
    EXPECT_TRUE(run.list_changed);
    EXPECT_EQ(testing_support::is_directory(home + "/Bureau"), false);

    run.force_mode = false;
    run.list_changed = false;
    o = reconcile({{"MUSIC", "Music"}}, {{"MUSIC", "Music"}});
    EXPECT_EQ(paths(), "MUSIC=;");
    EXPECT_EQ(o.err, home + "/Music was removed, reassigning MUSIC to homedir\n");
}

TEST_F(Reconciliation, UncreatableDirectoryIsReportedAndSkipped) {
    testing_support::write_file(home + "/Blocked", "");
    auto o = reconcile({{"A", "Blocked/A"}, {"B", "B"}}, {});
    EXPECT_EQ(o.err, "Can't create dir " + home + "/Blocked/A\n");
    EXPECT_EQ(paths(), "B=B;");

    run.force_mode = true;
    run.list_changed = false;
    o = reconcile({{"B", "Blocked/B"}}, {{"B", "B"}});
    EXPECT_EQ(o.err, "Can't create dir " + home + "/Blocked/B\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(paths(), "B=B;");
    EXPECT_FALSE(run.list_changed);
}

TEST_F(Reconciliation, AbsoluteDefaultIsCreatedFromTheRootDown) {
    std::string target = dir / "srv//Public";
    reconcile({{"PUBLICSHARE", target}}, {});
    EXPECT_EQ(paths(), "PUBLICSHARE=" + dir.path + "/srv/Public;");
    EXPECT_TRUE(testing_support::is_directory(dir / "srv/Public"));
}

TEST_F(DirectoryCreation, CreateDirectoryPath) {
    EXPECT_TRUE(updater::create_directory_path(dir / "a//b/c/"));
    EXPECT_TRUE(testing_support::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(updater::create_directory_path(dir / "a/b/c"));  // already there
    testing_support::write_file(dir / "f", "");
    EXPECT_TRUE(updater::create_directory_path(dir / "f"));  // whatever exists counts
    EXPECT_FALSE(updater::create_directory_path(dir / "f/g"));
    EXPECT_FALSE(updater::create_directory_path(dir / "f/g/h"));
}

}  // namespace
