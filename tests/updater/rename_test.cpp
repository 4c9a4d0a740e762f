// SPDX-License-Identifier: MIT
// --rename: folders named in another language moved to this language's names, in sandboxed
// homes with real catalogues and real locales, and runs killed on the way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>

#include "common/locales.h"
#include "common/named_cases.h"
#include "common/privileges.h"
#include "common/sanitizers.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "sandbox_home.h"

namespace {

using testing_support::case_name;
// Shows a case by its name in the tests' listing.
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)
using updater_testing::sandbox_home;

const std::string header(updater::list_file_header);

const char* const german_catalogue = R"(msgid "Desktop"
msgstr "Schreibtisch"

msgid "Music"
msgstr "Musik"

msgid "Documents"
msgstr "Dokumente"

msgid "Work"
msgstr "Arbeit"
)";

const char* const french_catalogue = R"(msgid "Desktop"
msgstr "Bureau"

msgid "Music"
msgstr "Musique"

msgid "Work"
msgstr "Travail"
)";

// An account whose folders were made in some language, with German and French catalogues
// installed.
struct renaming_account : sandbox_home {
    explicit renaming_account(const std::string& locale_name = "de_DE.UTF-8") {
        testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
        program = updater_testing::uncatalogued_program;
        locale = locale_name;
        testing_support::compile_catalogue(german_catalogue,
                                           data_dir + "/locale/de/LC_MESSAGES/xdg-homeplaces.mo");
        testing_support::compile_catalogue(french_catalogue,
                                           data_dir + "/locale/fr/LC_MESSAGES/xdg-homeplaces.mo");
        // Claims a language the folders do not have: it must not be trusted.
        testing_support::write_file(config("homeplaces.locale"), "pt_BR");
    }

    // Files of the home, by their path relative to it, as they are now.
    std::map<std::string, std::string> files_of(const std::vector<std::string>& paths) const {
        std::map<std::string, std::string> found;
        for (const std::string& path : paths) {
            if (auto content = testing_support::read_file(home + "/" + path))
                found[path] = *content;
        }
        return found;
    }
};

struct rename_case {
    const char* name;
    const char* defaults;
    const char* list;                      // the lines after the header
    std::vector<const char*> directories;  // made in the home before the run
    std::map<std::string, std::string> files;
    const char* out;
    const char* err;
    int status;
    const char* list_after;
    std::map<std::string, std::string> files_after;  // of the paths of `files` and these
    const char* locale = "de_DE.UTF-8";
};

class RenameCases : public testing::TestWithParam<rename_case> {};

TEST_P(RenameCases, FoldersMoveOrStayAndTheEntriesFollow) {
    const rename_case& c = GetParam();
    renaming_account sandbox(c.locale);
    sandbox.write_defaults(c.defaults);
    sandbox.write_list(c.list);
    for (const char* directory : c.directories)
        testing_support::make_directories(sandbox.home + "/" + directory);
    std::vector<std::string> paths;
    for (const auto& [path, content] : c.files) {
        testing_support::write_file(sandbox.home + "/" + path, content);
        paths.push_back(path);
    }
    for (const auto& [path, content] : c.files_after)
        paths.push_back(path);
    if (std::string_view(c.name) == "folder_of_another_user") {
        SKIP_UNLESS_ROOT("to give the folder away");
        ASSERT_EQ(0, chown((sandbox.home + "/Music").c_str(), testing_support::unprivileged_id,
                           testing_support::unprivileged_id));
    }

    auto result = sandbox.run({"--rename"});
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()), header + c.list_after);
    EXPECT_EQ(sandbox.files_of(paths), c.files_after);
    // Always written after the list, for the language the names are in now.
    EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")),
              std::string(c.locale).substr(0, std::string(c.locale).find('.')));
    EXPECT_FALSE(testing_support::exists(sandbox.config("homeplaces.renames")));
}

const char* const music_default = "MUSIC=Music\n";

INSTANTIATE_TEST_SUITE_P(
    Rename, RenameCases,
    testing::Values(
        rename_case{
            "parents_before_children_and_entries_inside_follow",
            "DESKTOP=Desktop\nWORK=Documents/Work\nDOCUMENTS=Documents\nMUSIC=Music\n",
            "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
            "XDG_WORK_DIR=\"$HOME/Documents/Work\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents/\"\n"
            "XDG_PROJECTS_DIR=\"$HOME/Documents/Projects\"\n",
            {},
            {{"Desktop/a", "a"},
             {"Music/song", "song"},
             {"Documents/letter", "letter"},
             {"Documents/Work/report", "report"},
             {"Documents/Projects/plan", "plan"}},
            "Renamed DESKTOP directory from Desktop to Schreibtisch\n"
            "Renamed DOCUMENTS directory from Documents to Dokumente\n"
            "Renamed MUSIC directory from Music to Musik\n"
            "Renamed WORK directory from Dokumente/Work to Dokumente/Arbeit\n",
            "",
            0,
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n"
            "XDG_WORK_DIR=\"$HOME/Dokumente/Arbeit\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
            "XDG_PROJECTS_DIR=\"$HOME/Dokumente/Projects\"\n",
            {{"Schreibtisch/a", "a"},
             {"Musik/song", "song"},
             {"Dokumente/letter", "letter"},
             {"Dokumente/Arbeit/report", "report"},
             {"Dokumente/Projects/plan", "plan"}}},
        rename_case{"from_a_language_that_is_neither_the_current_nor_recorded",
                    "DESKTOP=Desktop\nMUSIC=Music\n",
                    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_MUSIC_DIR=\"$HOME/Musique\"\n",
                    {"Schreibtisch"},
                    {{"Musique/song", "song"}},
                    "Renamed MUSIC directory from Musique to Musik\n",
                    "",
                    0,
                    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
                    {{"Musik/song", "song"}}},
        rename_case{"back_to_the_untranslated_names_under_the_c_locale",
                    "WORK=Documents/Work\n",
                    "XDG_WORK_DIR=\"$HOME/Dokumente/Arbeit\"\n",
                    {"Documents"},
                    {{"Dokumente/Arbeit/report", "report"}},
                    "Renamed WORK directory from Dokumente/Arbeit to Documents/Work\n",
                    "",
                    0,
                    "XDG_WORK_DIR=\"$HOME/Documents/Work\"\n",
                    {{"Documents/Work/report", "report"}},
                    "C"},
        rename_case{"onto_an_empty_folder",
                    music_default,
                    "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                    {"Musik"},
                    {{"Music/song", "song"}},
                    "Renamed MUSIC directory from Music to Musik\n",
                    "",
                    0,
                    "XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
                    {{"Musik/song", "song"}}},
        rename_case{"onto_a_full_folder",
                    music_default,
                    "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                    {},
                    {{"Music/song", "song"}, {"Musik/other", "other"}},
                    "",
                    "MUSIC directory stays at Music: Musik exists and is not empty\n",
                    1,
                    "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                    {{"Music/song", "song"}, {"Musik/other", "other"}}},
        rename_case{"onto_a_file",
                    music_default,
                    "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                    {},
                    {{"Music/song", "song"}, {"Musik", "a file"}},
                    "",
                    "MUSIC directory stays at Music: Musik exists and is not a directory\n",
                    1,
                    "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                    {{"Music/song", "song"}, {"Musik", "a file"}}},
        rename_case{"folder_of_another_user",
                    music_default,
                    "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                    {},
                    {{"Music/song", "song"}},
                    "",
                    "MUSIC directory stays at Music: it belongs to another user\n",
                    1,
                    "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                    {{"Music/song", "song"}}},
        rename_case{"renamed_by_hand_is_adopted",
                    music_default,
                    "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                    {},
                    {{"Musik/song", "song"}},
                    "Adopted MUSIC directory Musik, renamed from Music by hand\n",
                    "",
                    0,
                    "XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
                    {{"Musik/song", "song"}}},
        rename_case{"pointed_elsewhere_is_never_touched",
                    "MUSIC=Music\nDESKTOP=Desktop\n",
                    "XDG_MUSIC_DIR=\"$HOME/Media/Music\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
                    {"Schreibtisch"},
                    {{"Media/Music/song", "song"}, {"Music/old", "old"}},
                    "Nothing to rename: the folders have this language's names already\n",
                    "",
                    0,
                    "XDG_MUSIC_DIR=\"$HOME/Media/Music\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
                    {{"Media/Music/song", "song"}, {"Music/old", "old"}}},
        rename_case{"after_force_nothing_is_left_to_move",
                    music_default,
                    "XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
                    {"Musik"},
                    {{"Music/song", "song"}},
                    "Music stays as it is: MUSIC names Musik already; move what it holds by hand\n"
                    "Nothing to rename: the folders have this language's names already\n",
                    "",
                    0,
                    "XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
                    {{"Music/song", "song"}}}),
    case_name{});

// Folders a first login made in German, or in French, whose locale this machine does not
// have (LOCPATH holds only the locales the tests build), go back to the untranslated names
// under C, C.UTF-8 and POSIX, whatever LANGUAGE says, since the catalogue files are read
// themselves. Only where the C library lets LANGUAGE choose under C.UTF-8 are the German
// names this language's.
TEST(Rename, FirstLoginFoldersGoBackToTheUntranslatedNamesUnderTheCLocales) {
    const char* const german_moves =
        "Renamed DESKTOP directory from Schreibtisch to Desktop\n"
        "Renamed DOCUMENTS directory from Dokumente to Documents\n"
        "Renamed MUSIC directory from Musik to Music\n"
        "Renamed WORK directory from Documents/Arbeit to Documents/Work\n";
    const char* const french_moves =
        "Renamed DESKTOP directory from Bureau to Desktop\n"
        "Renamed MUSIC directory from Musique to Music\n"
        "Renamed WORK directory from Documents/Travail to Documents/Work\n";
    struct row {
        const char* made_in;      // LANGUAGE of the first login, under de_DE.UTF-8
        const char* work_folder;  // where it put WORK
        const char* locale;       // of --rename
        const char* language;     // LANGUAGE of --rename; empty: unset
        const char* out;          // none: what the C library's choice under C.UTF-8 gives
    } rows[] = {
        {"", "Dokumente/Arbeit", "C", "", german_moves},
        {"", "Dokumente/Arbeit", "C", "de:fr", german_moves},
        // The C library calls this locale C.
        {"", "Dokumente/Arbeit", "POSIX", "de", german_moves},
        {"", "Dokumente/Arbeit", "C.UTF-8", "", german_moves},
        {"", "Dokumente/Arbeit", "C.UTF-8", "de", nullptr},
        {"fr", "Documents/Travail", "C", "", french_moves},
        {"fr", "Documents/Travail", "C.UTF-8", "", french_moves},
    };
    const std::string untranslated =
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
        "XDG_WORK_DIR=\"$HOME/Documents/Work\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n";
    for (const row& r : rows) {
        SCOPED_TRACE(std::string("made in ") + (*r.made_in != 0 ? r.made_in : "de") +
                     ", renamed under " + r.locale + " with LANGUAGE=" + r.language);
        renaming_account sandbox;
        sandbox.write_defaults(
            "DESKTOP=Desktop\nDOCUMENTS=Documents\nWORK=Documents/Work\nMUSIC=Music\n");
        if (*r.made_in != 0)
            sandbox.extra_environment = {std::string("LANGUAGE=") + r.made_in};
        ASSERT_EQ(sandbox.run({}).exit_status, 0);
        const std::string work = sandbox.home + "/" + r.work_folder;
        ASSERT_TRUE(testing_support::is_directory(work));
        testing_support::write_file(work + "/report", "report");
        const std::string list_before = *testing_support::read_file(sandbox.list_path());

        std::string out = r.out != nullptr ? r.out : "";
        if (r.out == nullptr) {
            const std::string desktop = testing_support::c_library_translation(
                sandbox.data_dir + "/locale", "xdg-homeplaces", "Desktop", r.locale, r.language);
            ASSERT_TRUE(desktop == "Schreibtisch" || desktop == "Desktop") << desktop;
            out = desktop == "Desktop"
                      ? german_moves
                      : "Nothing to rename: the folders have this language's names already\n";
        }
        sandbox.locale = r.locale;
        sandbox.extra_environment.clear();
        if (*r.language != 0)
            sandbox.extra_environment = {std::string("LANGUAGE=") + r.language};
        auto result = sandbox.run({"--rename"});
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out, out);
        EXPECT_EQ(result.err, "");
        const bool stayed = out != german_moves && out != french_moves;
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
                  stayed ? list_before : header + untranslated);
        EXPECT_EQ(testing_support::read_file(
                      sandbox.home + "/" + (stayed ? r.work_folder : "Documents/Work") + "/report"),
                  "report");
        EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), "C");
    }
}

TEST(Rename, CannotBeCombinedWithSetOrForce) {
    sandbox_home sandbox;
    const std::string usage =
        "Usage: xdg-homeplaces-update [--force] [--dummy-output <path>] "
        "[--set DIR path]\n       xdg-homeplaces-update --rename "
        "[--dummy-output <path>]\n";
    struct row {
        std::vector<std::string> arguments;
        const char* other;
    } rows[] = {
        {{"--rename", "--force"}, "--force"},
        {{"--force", "--dummy-output", "/x", "--rename"}, "--force"},
        {{"--set", "MUSIC", "/m", "--rename"}, "--set"},
    };
    for (const row& r : rows) {
        auto result = sandbox.run(r.arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out,
                  std::string("--rename cannot be combined with ") + r.other + "\n" + usage);
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(updater_testing::directory_entries(sandbox.home), std::vector<std::string>{});
}

TEST(Rename, PreviewShowsTheListTheMovesWouldGiveAndMovesNothing) {
    renaming_account sandbox;
    sandbox.write_defaults("DOCUMENTS=Documents\nWORK=Documents/Work\n");
    sandbox.write_list(
        "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_WORK_DIR=\"$HOME/Documents/Work\"\n");
    testing_support::write_file(sandbox.home + "/Documents/Work/report", "report");
    const std::string list_before = *testing_support::read_file(sandbox.list_path());
    const std::string dummy = sandbox.dir / "preview";
    auto result = sandbox.run({"--rename", "--dummy-output", dummy});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Renamed DOCUMENTS directory from Documents to Dokumente\n"
              "Renamed WORK directory from Dokumente/Work to Dokumente/Arbeit\n");
    // Reconciliation counts the folders as moved: nothing is "removed".
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(testing_support::read_file(dummy), header +
                                                     "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                     "XDG_WORK_DIR=\"$HOME/Dokumente/Arbeit\"\n");
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()), list_before);
    EXPECT_EQ(updater_testing::directory_entries(sandbox.home),
              (std::vector<std::string>{".config", "Documents"}));
    EXPECT_EQ(testing_support::read_file(sandbox.home + "/Documents/Work/report"), "report");
    EXPECT_EQ(updater_testing::entries_but_locks(sandbox.config("")),
              (std::vector<std::string>{"homeplaces.dirs", "homeplaces.locale"}));
    EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), "pt_BR");
}

TEST(Rename, PlainLoginInAnotherLanguageSaysOnceThatRenameWouldMoveThem) {
    const std::string hint =
        "The folders of DESKTOP, MUSIC have names of another language; xdg-homeplaces-update "
        "--rename moves them to this language's names\n";
    struct row {
        const char* locale;
        const char* locale_file;  // what the first login recorded; none when null
        std::string err;
        const char* language = nullptr;  // LANGUAGE; unset when null
        bool list_linked = false;        // the list a link of the user's into another directory
    } rows[] = {
        {"de_DE.UTF-8", nullptr, hint},
        {"de_DE.UTF-8", "C", hint},
        // The file says the folders were named for this locale: no catalogue is looked into.
        {"de_DE.UTF-8", "de_DE", ""},
        {"C", nullptr, ""},
        // LANGUAGE as desktop sessions set it names this locale's language alone.
        {"de_DE.UTF-8", "de_DE", "", "de_DE:de"},
        // French names are another language's than the folders' English ones.
        {"de_DE.UTF-8", "de_DE", hint, "fr"},
        // The record is read where it is written, whichever directory the list lies in.
        {"de_DE.UTF-8", "de_DE", "", nullptr, true},
        {"de_DE.UTF-8", nullptr, hint, nullptr, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.locale) + ", " + (r.locale_file ? r.locale_file : "no file") +
                     ", LANGUAGE " + (r.language ? r.language : "unset") +
                     (r.list_linked ? ", list linked" : ""));
        renaming_account sandbox(r.locale);
        if (r.locale_file != nullptr)
            testing_support::write_file(sandbox.config("homeplaces.locale"), r.locale_file);
        if (r.language != nullptr)
            sandbox.extra_environment = {std::string("LANGUAGE=") + r.language};
        if (r.list_linked) {
            const std::string elsewhere = sandbox.dir / "elsewhere";
            testing_support::make_directories(elsewhere, 0700);
            ASSERT_EQ(
                0, symlink((elsewhere + "/homeplaces.dirs").c_str(), sandbox.list_path().c_str()));
        }
        sandbox.write_defaults("DESKTOP=Desktop\nMUSIC=Music\n");
        sandbox.write_list("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n");
        testing_support::make_directories(sandbox.home + "/Desktop");
        testing_support::write_file(sandbox.home + "/Music/song", "song");
        const std::string list_before = *testing_support::read_file(sandbox.list_path());
        auto result = sandbox.run({});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, r.err);
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()), list_before);
        EXPECT_EQ(updater_testing::directory_entries(sandbox.home),
                  (std::vector<std::string>{".config", "Desktop", "Music"}));
    }
}

TEST(Rename, LocaleRecordIsWrittenWhereItIsReadWhereverTheListLies) {
    renaming_account sandbox;
    std::remove(sandbox.config("homeplaces.locale").c_str());
    const std::string elsewhere = sandbox.dir / "elsewhere";
    testing_support::make_directories(elsewhere, 0700);
    ASSERT_EQ(0, symlink((elsewhere + "/homeplaces.dirs").c_str(), sandbox.list_path().c_str()));
    sandbox.write_defaults("DESKTOP=Desktop\n");
    auto result = sandbox.run({});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(testing_support::exists(elsewhere + "/homeplaces.dirs"));
    EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), "de_DE");
    EXPECT_FALSE(testing_support::exists(elsewhere + "/homeplaces.locale"));
}

TEST(Rename, IgnoresTheEnabledSettingAsSetDoes) {
    renaming_account sandbox;
    sandbox.write_defaults(music_default);
    testing_support::write_file(sandbox.config("homeplaces.conf"), "enabled=False\n");
    sandbox.write_list("XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    testing_support::write_file(sandbox.home + "/Music/song", "song");
    auto result = sandbox.run({"--rename"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "Renamed MUSIC directory from Music to Musik\n");
    EXPECT_EQ(testing_support::read_file(sandbox.home + "/Musik/song"), "song");
}

TEST(Rename, FolderWhoseNewNameIsOnAnotherFileSystemStays) {
    // A folder of its own under /dev/shm, a tmpfs, stands for another disk.
    char shared[] = "/dev/shm/rename-test-XXXXXX";
    if (mkdtemp(shared) == nullptr)
        GTEST_SKIP() << "no /dev/shm here";
    renaming_account sandbox;
    struct stat here {
    }, there{};
    if (stat(sandbox.dir.path.c_str(), &here) != 0 || stat(shared, &there) != 0 ||
        here.st_dev == there.st_dev) {
        rmdir(shared);
        GTEST_SKIP() << "/dev/shm is on the file system of the sandbox";
    }
    sandbox.write_defaults("WORK=Documents/Work\n");
    sandbox.write_list("XDG_WORK_DIR=\"$HOME/Documents/Work\"\n");
    testing_support::write_file(sandbox.home + "/Documents/Work/report", "report");
    ASSERT_EQ(0, symlink(shared, (sandbox.home + "/Dokumente").c_str()));
    auto result = sandbox.run({"--rename"});
    rmdir((std::string(shared) + "/Arbeit").c_str());
    rmdir(shared);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "WORK directory stays at Documents/Work: Dokumente/Arbeit is on another file "
              "system\n");
    EXPECT_EQ(testing_support::read_file(sandbox.home + "/Documents/Work/report"), "report");
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              header + "XDG_WORK_DIR=\"$HOME/Documents/Work\"\n");
}

// The home reached through a link: an entry in the home follows the folder it names whether its
// path is written with the home's resolved path, with "." and "..", or through the password
// entry's; one that reaches the folder only through a link of its own cannot follow and says so.
TEST(Rename, EntriesFollowTheMovedFolderHoweverTheirPathIsWritten) {
    renaming_account sandbox;
    const std::string real_home = sandbox.dir / "real-home";
    ASSERT_EQ(0, std::rename(sandbox.home.c_str(), real_home.c_str()));
    ASSERT_EQ(0, symlink(real_home.c_str(), sandbox.home.c_str()));
    char* resolved = realpath(real_home.c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    const std::string real(resolved);
    std::free(resolved);
    sandbox.write_defaults("MUSIC=Music\nDOCUMENTS=Documents\n");
    sandbox.write_list(
        "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
        "XDG_DOCUMENTS_DIR=\"" +
        real +
        "/Documents\"\n"
        "XDG_PROJECTS_DIR=\"$HOME/Music/../Documents/Projects\"\n"
        "XDG_BEST_DIR=\"" +
        sandbox.home +
        "/./Music//Best\"\n"
        "XDG_ELSEWHERE_DIR=\"$HOME/../elsewhere/Music\"\n"
        "XDG_LINKED_DIR=\"$HOME/Links/work\"\n");
    testing_support::write_file(sandbox.home + "/Music/Best/song", "song");
    testing_support::write_file(sandbox.home + "/Documents/Projects/plan", "plan");
    testing_support::make_directories(sandbox.home + "/Documents/Work");
    testing_support::make_directories(sandbox.dir / "elsewhere/Music");
    testing_support::make_directories(sandbox.home + "/Links");
    ASSERT_EQ(0, symlink("../Documents/Work", (sandbox.home + "/Links/work").c_str()));
    auto result = sandbox.run({"--rename"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Renamed MUSIC directory from Music to Musik\n"
              "Renamed DOCUMENTS directory from Documents to Dokumente\n");
    EXPECT_EQ(result.err,
              "LINKED stays at Links/work: it reaches Documents through a link, which still "
              "names the old folder\n");
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              header +
                  "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                  "XDG_DOCUMENTS_DIR=\"" +
                  real +
                  "/Dokumente\"\n"
                  "XDG_PROJECTS_DIR=\"$HOME/Dokumente/Projects\"\n"
                  "XDG_BEST_DIR=\"" +
                  sandbox.home +
                  "/Musik/Best\"\n"
                  "XDG_ELSEWHERE_DIR=\"$HOME/../elsewhere/Music\"\n"
                  "XDG_LINKED_DIR=\"$HOME/Links/work\"\n");
    EXPECT_EQ(testing_support::read_file(real_home + "/Musik/Best/song"), "song");
    EXPECT_EQ(testing_support::read_file(real_home + "/Dokumente/Projects/plan"), "plan");
    EXPECT_TRUE(testing_support::is_directory(sandbox.dir / "elsewhere/Music"));
}

}  // namespace
