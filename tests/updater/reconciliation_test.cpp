// SPDX-License-Identifier: MIT
// Reconciliation against a real temporary home, and the creation of directory paths.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sandbox_home.h"
#include "steps/reconciliation.h"
#include "steps/run_state.h"
#include "support/directory_paths.h"
#include "support/text_utilities.h"
#include "unit_fixture.h"

namespace {

using updater::assignment_list;
using updater_testing::unit_test;
using DirectoryCreation = unit_test;

// Hands both lists straight to a run, without any configuration files, and lets
// reconcile_defaults() work on the temporary home. Tests then check the captured messages, the
// resulting list through paths(), and the directories on disk.
struct Reconciliation : unit_test {
    struct outcome {
        std::string out, err;
    };
    // Replaces both lists but leaves force_mode, dummy_target and list_changed as they are, so a
    // test that reconciles twice resets what it needs in between.
    outcome reconcile(assignment_list defaults, assignment_list current) {
        run.default_assignments = std::move(defaults);
        run.current_assignments = std::move(current);
        // GoogleTest allows one capture per stream at a time, so each one started here must be
        // collected before the next call.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        updater::reconcile_defaults(run);
        outcome o;
        o.out = testing::internal::GetCapturedStdout();
        o.err = testing::internal::GetCapturedStderr();
        return o;
    }
    // Writes the list as "NAME=path;" in its own order, so duplicates and order show in one
    // comparison. An assignment to the home itself has an empty path and reads "NAME=;".
    std::string paths() const {
        std::string all;
        for (const auto& a : run.current_assignments)
            all += updater::join_text(a.name, "=", a.path, ";");
        return all;
    }
};

// Paths are tidied on the way into the list: "Doc//Work/" loses the doubled '/' but keeps the one
// at its end.
TEST_F(Reconciliation, FreshAccountGetsEveryDefaultInOrder) {
    auto o =
        reconcile({{"DESKTOP", "Desktop"}, {"DOWNLOAD", "Downloads"}, {"DOCS", "Doc//Work/"}}, {});
    EXPECT_EQ(paths(), "DESKTOP=Desktop;DOWNLOAD=Downloads;DOCS=Doc/Work/;");
    EXPECT_TRUE(run.list_changed);
    EXPECT_TRUE(testing_support::is_directory(home + "/Desktop"));
    EXPECT_TRUE(testing_support::is_directory(home + "/Doc/Work"));
    // The other permission bits depend on the umask, so just the owner's are compared.
    EXPECT_EQ(testing_support::file_mode(home + "/Downloads") & 0700, 0700);
    EXPECT_EQ(o.out + o.err, "");
}

// A link to a directory counts as a directory, while a plain file counts as removed, just like a
// missing path. OTHER has no default and is therefore not examined, although "/nowhere" is
// missing. GONE is judged by its listed path "Gone", and neither that nor its default "G" is
// created.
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

TEST_F(Reconciliation, MissingDirectoryIsGivenUpOnlyWhenItWasAFolderOfTheHome) {
    testing_support::make_directories(dir / "mnt");
    testing_support::make_directories(home + "/Real");
    ASSERT_EQ(0, symlink((dir / "mnt/disk/Music").c_str(), (home + "/Music").c_str()));
    ASSERT_EQ(0, symlink((dir / "mnt/share").c_str(), (home + "/Share").c_str()));
    ASSERT_EQ(0, symlink((home + "/Real").c_str(), (home + "/Linked").c_str()));
    const std::string outside = dir / "mnt/usb/Photos";
    const std::string back_in = dir / "mnt/../home/Back";
    auto o = reconcile({{"MUSIC", "M"},
                        {"SHARE", "S"},
                        {"PHOTOS", "P"},
                        {"UP", "U"},
                        {"GONE", "G"},
                        {"ABSGONE", "A"},
                        {"BACK", "B"},
                        {"SUB", "U"}},
                       {{"MUSIC", "Music"},
                        {"SHARE", "Share/Films"},
                        {"PHOTOS", outside},
                        {"UP", "Music/../../mnt/usb"},
                        {"GONE", "Gone"},
                        {"ABSGONE", home + "/AbsGone"},
                        {"BACK", back_in},
                        {"SUB", "Linked/Sub"}});
    // Behind a broken link: out of reach for now, kept with one line. Outside the home, its
    // ".." taken as text: the user's own, kept without a word. A folder of the home, reached
    // directly, by ".." or through a link that works: removed.
    EXPECT_EQ(paths(), "MUSIC=Music;SHARE=Share/Films;PHOTOS=" + outside +
                           ";UP=Music/../../mnt/usb;GONE=;ABSGONE=;BACK=;SUB=;");
    EXPECT_EQ(o.err, home + "/Music is missing, keeping MUSIC as it is\n" + home +
                         "/Share/Films is missing, keeping SHARE as it is\n" + home +
                         "/Gone was removed, reassigning GONE to homedir\n" + home +
                         "/AbsGone was removed, reassigning ABSGONE to homedir\n" + back_in +
                         " was removed, reassigning BACK to homedir\n" + home +
                         "/Linked/Sub was removed, reassigning SUB to homedir\n");
    EXPECT_FALSE(testing_support::exists(dir / "mnt/usb"));

    // Nothing else changed: a run that keeps them all leaves the list alone.
    run.list_changed = false;
    o = reconcile({{"MUSIC", "M"}, {"PHOTOS", "P"}}, {{"MUSIC", "Music"}, {"PHOTOS", outside}});
    EXPECT_FALSE(run.list_changed);
    EXPECT_EQ(o.out, "");
}

TEST_F(Reconciliation, PreviewCountsTheDirectoriesTheRunWouldMakeAsMade) {
    // The same defaults and list, once for real and once as a preview: the same list.
    const assignment_list defaults = {{"DESKTOP", "Desktop"},  {"DESKTOP", "Desktop"},
                                      {"DOCS", "Docs//Work/"}, {"DOCS", "Other"},
                                      {"WORK", "W"},           {"TEMPLATES", "Templates"}};
    const assignment_list current = {{"WORK", "Docs"}};
    run.options.dummy_target = dir / "out";
    auto preview = reconcile(defaults, current);
    const std::string previewed = paths();
    EXPECT_TRUE(updater_testing::directory_entries(home).empty());

    run.options.dummy_target.reset();
    auto real = reconcile(defaults, current);
    EXPECT_EQ(previewed, paths());
    EXPECT_EQ(paths(), "WORK=Docs;DESKTOP=Desktop;DOCS=Docs/Work/;TEMPLATES=Templates;");
    EXPECT_EQ(preview.err, real.err);
    EXPECT_EQ(preview.err, "");
}

TEST_F(Reconciliation, ManyDefaultsAlikeButInTheMiddleAreIndexedInLinearTime) {
    // Same length, same first and last bytes: a hash of those alone puts them all in one
    // chain, and this many names then take minutes where they should take milliseconds.
    constexpr int count = 300000;
    const std::string ends(12, 'D');
    assignment_list defaults;
    std::string expected;
    for (int i = 0; i < count; ++i) {
        std::string number = std::to_string(1000000 + i);
        defaults.append(updater::join_text(ends, number, ends), "/d");
        if (i % 50000 == 0)
            expected += updater::join_text(ends, number, ends, "=/d;");
    }
    run.options.dummy_target = dir / "out";
    reconcile(defaults, {});
    ASSERT_EQ(run.current_assignments.size(), static_cast<std::size_t>(count));
    std::string sampled;
    for (std::size_t i = 0; i < run.current_assignments.size(); i += 50000)
        sampled += updater::join_text(run.current_assignments[i].name, "=",
                                      run.current_assignments[i].path, ";");
    EXPECT_EQ(sampled, expected);
}

// The second MUSIC default finds the element that the first one found, so "Other" is neither
// listed nor created.
TEST_F(Reconciliation, NothingToDoChangesNothing) {
    testing_support::make_directories(home + "/Music");
    auto o = reconcile({{"MUSIC", "Music"}, {"MUSIC", "Other"}}, {{"MUSIC", "Music"}});
    EXPECT_FALSE(run.list_changed);
    EXPECT_EQ(paths(), "MUSIC=Music;");
    EXPECT_FALSE(testing_support::exists(home + "/Other"));
    EXPECT_EQ(o.out + o.err, "");
}

// An existing "Desktop" or "Templates" is preferred to the translated default, which saves an
// account from getting a second directory for the same purpose. No such directory exists for
// PUBLICSHARE, so its default is used.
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
    run.options.force_mode = true;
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
    run.options.dummy_target = dir / "out";
    run.options.force_mode = true;
    auto o = reconcile({{"DESKTOP", "Bureau"}, {"NEW", "/srv/x"}}, {{"DESKTOP", "Desktop"}});
    EXPECT_EQ(paths(), "DESKTOP=Bureau;NEW=/srv/x;");
    EXPECT_EQ(o.out, "Moving DESKTOP directory from Desktop to Bureau\n");
    EXPECT_TRUE(run.list_changed);
    EXPECT_EQ(testing_support::is_directory(home + "/Bureau"), false);

    run.options.force_mode = false;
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

    run.options.force_mode = true;
    run.list_changed = false;
    o = reconcile({{"B", "Blocked/B"}}, {{"B", "B"}});
    EXPECT_EQ(o.err, "Can't create dir " + home + "/Blocked/B\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(paths(), "B=B;");
    EXPECT_FALSE(run.list_changed);
}

// An absolute default is not placed below the home, and its doubled '/' is reduced to one like
// that of a relative path.
TEST_F(Reconciliation, AbsoluteDefaultIsCreatedFromTheRootDown) {
    std::string target = dir / "srv//Public";
    reconcile({{"PUBLICSHARE", target}}, {});
    EXPECT_EQ(paths(), "PUBLICSHARE=" + dir.path + "/srv/Public;");
    EXPECT_TRUE(testing_support::is_directory(dir / "srv/Public"));
}

TEST_F(Reconciliation, EachDefaultTakesTheFirstElementOfItsNameAndAppendsInDefaultsOrder) {
    struct row {
        const char* what;
        assignment_list defaults;
        assignment_list current;
        std::vector<std::string> existing;
        bool force;
        std::string list;
        std::string out;
    } rows[] = {
        {"a default named twice appends once; the second finds that element",
         {{"TWICE", "Twice1"}, {"TWICE", "Twice2"}},
         {},
         {},
         false,
         "TWICE=Twice1;",
         ""},
        {"with --force the second occurrence moves what the first appended",
         {{"FORCED", "Forced1"}, {"FORCED", "Forced2"}},
         {},
         {},
         true,
         "FORCED=Forced2;",
         "Moving FORCED directory from Forced1 to Forced2\n"},
        {"of two list elements of a name only the first is examined",
         {{"DUP", "Dup"}},
         {{"DUP", "DupGone"}, {"DUP", "DupKept"}},
         {"DupKept"},
         false,
         "DUP=;DUP=DupKept;",
         ""},
        {"a later element of the name is not taken for a missing first",
         {{"LATER", "Later"}},
         {{"OTHER", "Other"}, {"LATER", "LaterKept"}, {"LATER", "Gone"}},
         {"Other", "LaterKept"},
         false,
         "OTHER=Other;LATER=LaterKept;LATER=Gone;",
         ""},
        {"appended elements follow the list, in the defaults' order",
         {{"LATE2", "Late2"}, {"KEPT", "Kept"}, {"LATE1", "Late1"}},
         {{"KEPT", "Kept"}},
         {"Kept"},
         false,
         "KEPT=Kept;LATE2=Late2;LATE1=Late1;",
         ""},
    };
    for (const row& r : rows) {
        for (const std::string& existing : r.existing)
            testing_support::make_directories(home + "/" + existing);
        run.options.force_mode = r.force;
        auto o = reconcile(r.defaults, r.current);
        EXPECT_EQ(paths(), r.list) << r.what;
        EXPECT_EQ(o.out, r.out) << r.what;
        EXPECT_FALSE(testing_support::exists(home + "/Twice2")) << r.what;
    }
}

TEST_F(Reconciliation, ManyNamesAlikeInTheirEndsAreEachMatchedToTheirOwnFirstElement) {
    // Names of every length that share their first and last bytes, many more than a handful.
    std::vector<std::string> names;
    for (std::size_t length = 1; length <= 12; ++length) {
        const std::string same(length, 'N');
        names.push_back(same);
        for (std::size_t at : {std::size_t{0}, length / 2, length}) {
            std::string name = same;
            name.insert(at, 1, 'M');
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    assignment_list defaults;
    assignment_list current;
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        defaults.append(names[i], updater::join_text("D", std::to_string(i)));
        defaults.append(names[i], updater::join_text("Again", std::to_string(i)));
    }
    // In reverse order, each name twice: the first copy's directory is gone for every
    // third name, the second copy's always.
    for (std::size_t i = names.size(); i-- > 0;) {
        bool gone = i % 3 == 0;
        std::string first = updater::join_text(gone ? "Gone" : "Have", std::to_string(i));
        if (!gone)
            testing_support::make_directories(home + "/" + first);
        current.append(names[i], first);
        expected += updater::join_text(names[i], "=", gone ? "" : first, ";");
    }
    for (std::size_t i = names.size(); i-- > 0;) {
        std::string second = updater::join_text("Second", std::to_string(i));
        current.append(names[i], second);
        expected += updater::join_text(names[i], "=", second, ";");
    }
    auto o = reconcile(defaults, current);
    EXPECT_EQ(paths(), expected);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(run.list_changed, true);
}

// Doubled and trailing '/' are accepted. An existing file satisfies the call as the last
// component, but a path that leads through it fails.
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
