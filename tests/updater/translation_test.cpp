// SPDX-License-Identifier: MIT
// Translated directory names from a real catalogue in a real locale, and filename encodings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/locales.h"
#include "common/named_cases.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "run_cases.h"
#include "sandbox_home.h"

namespace {

using testing_support::case_name;
using updater_testing::check_run_case;
using updater_testing::run_case;
using updater_testing::sandbox_home;

// Runs the updater as a child process under German locales and checks the names it puts into the
// list, the directories it creates and what it prints. Each test builds its locale, sets up a
// german_account with its compiled catalogue, writes defaults and compares the resulting list byte
// for byte, starting with this header. The tests differ in what exists before the run and in the
// encoding asked for; the last one switches to the program that has a built-in catalogue
// directory.
const std::string header(updater::list_file_header);

// Music has no entry, so that name must come through untranslated. The last two entries serve the
// encoding tests: ISO-8859-1 can hold the ü of the first but none of the Cyrillic letters of the
// second.
const char* const german_catalogue = R"(msgid "Desktop"
msgstr "Schreibtisch"

msgid "Downloads"
msgstr "Heruntergeladen"

msgid "Documents"
msgstr "Dokumente"

msgid "Work"
msgstr "Arbeit"

msgid "Trash"
msgstr "Müll"

msgid "Video"
msgstr "Видео"
)";

// A German account whose catalogue is found through XDG_DATA_DIRS.
struct german_account : sandbox_home {
    // The locale is only named here; a test must have built it with build_locale before the run.
    explicit german_account(const std::string& locale_name = "de_DE.UTF-8") {
        program = updater_testing::uncatalogued_program;
        locale = locale_name;
        std::string second = dir / "data2";
        // The catalogue lies under the bare language "de", so a run in de_DE, with either charset,
        // has to fall back from the full locale name to find it.
        testing_support::compile_catalogue(german_catalogue,
                                           second + "/locale/de/LC_MESSAGES/xdg-homeplaces.mo");
        // The first element without a locale directory is passed over.
        testing_support::make_directories(data_dir);
        // Setting the field is enough, because environment() reads it when a run starts.
        data_dirs = data_dir + ":" + second;
    }
};

// Under de_DE.ISO-8859-1, whose file names are in Latin-1.
void in_latin_one(sandbox_home& sandbox) {
    testing_support::build_locale("de_DE.ISO-8859-1", "de_DE", "ISO-8859-1");
    sandbox.locale = "de_DE.ISO-8859-1";
}

void in_latin_one_with(sandbox_home& sandbox, const char* setting) {
    in_latin_one(sandbox);
    testing_support::write_file(sandbox.config("homeplaces.conf"), setting);
}

void expect_latin_one_names(sandbox_home& sandbox) {
    EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/M\xfcll"));
    EXPECT_TRUE(
        testing_support::is_directory(sandbox.home + "/\xd0\x92\xd0\xb8\xd0\xb4\xd0\xb5\xd0\xbe"));
    EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), "de_DE");
}

void with_the_english_desktop(sandbox_home& sandbox) {
    testing_support::make_directories(sandbox.home + "/Desktop");
}

// A catalogue whose name for a folder climbs out of the home, or starts at the root, or names
// the folder's own directory.
void with_names_that_leave_their_place(sandbox_home& sandbox) {
    sandbox.program = updater_testing::uncatalogued_program;
    sandbox.data_dirs = sandbox.data_dir;
    testing_support::compile_catalogue(
        "msgid \"Escape\"\nmsgstr \"../Escape\"\n"
        "msgid \"Rooted\"\nmsgstr \"" +
            (sandbox.dir / "Rooted") +
            "\"\n"
            "msgid \"Here\"\nmsgstr \".\"\n",
        sandbox.data_dir + "/locale/de/LC_MESSAGES/xdg-homeplaces.mo");
}

// Every path made from such a name stays where the default's own would be.
void expect_the_defaults_own_places(sandbox_home& sandbox) {
    EXPECT_FALSE(testing_support::exists(sandbox.dir / "Escape"));
    EXPECT_FALSE(testing_support::exists(sandbox.dir / "Rooted"));
    EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/Escape"));
    EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/Docs/Here"));
}

const char* const own_places =
    "XDG_ESCAPE_DIR=\"$HOME/Escape\"\nXDG_ROOTED_DIR=\"$HOME/Rooted\"\n"
    "XDG_HERE_DIR=\"$HOME/Docs/Here\"\n";

// Runs in a German account under de_DE.UTF-8 unless the case's preparation says otherwise.
class TranslationCases : public testing::TestWithParam<run_case> {};

TEST_P(TranslationCases, WhatTheRunSaysAndLeaves) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    german_account sandbox;
    check_run_case(sandbox, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Translation, TranslationCases,
    testing::Values(
        run_case{.name = "fresh_account_gets_names_translated_component_by_component",
                 .defaults = "DESKTOP=Desktop\nDOCUMENTS=Documents/Work\nMUSIC=Music\n",
                 .list_after = "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente/Arbeit\"\n"
                               "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_TRUE(
                             testing_support::is_directory(sandbox.home + "/Dokumente/Arbeit"));
                         EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")),
                                   "de_DE");
                     }},
        // No assignment existed before, so even --force moves nothing.
        run_case{.name = "existing_english_desktop_is_kept",
                 .defaults = "DESKTOP=Desktop\nDOWNLOAD=Downloads\n",
                 .prepare = with_the_english_desktop,
                 .list_after = "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                               "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_FALSE(
                             testing_support::is_directory(sandbox.home + "/Schreibtisch"));
                     }},
        run_case{.name = "existing_english_desktop_is_left_by_force",
                 .defaults = "DESKTOP=Desktop\nDOWNLOAD=Downloads\n",
                 .prepare = with_the_english_desktop,
                 .arguments = {"--force"},
                 .list_after = "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                               "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/Schreibtisch"));
                     }},
        run_case{.name = "force_moves_existing_assignments_and_writes_the_locale_file",
                 .defaults = "DESKTOP=Desktop\nDOWNLOAD=Downloads\n",
                 .list = "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                         "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n",
                 .prepare =
                     [](sandbox_home& sandbox) {
                         testing_support::write_file(sandbox.home + "/Desktop/note", "keep");
                     },
                 .arguments = {"--force"},
                 .out = "Moving DESKTOP directory from Desktop to Schreibtisch\n",
                 .list_after = "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                               "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n",
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_EQ(testing_support::read_file(sandbox.home + "/Desktop/note"),
                                   "keep");
                         EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/Schreibtisch"));
                         // Already the fresh name: examined by nobody, created by nobody.
                         EXPECT_FALSE(testing_support::exists(sandbox.home + "/Heruntergeladen"));
                         EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")),
                                   "de_DE");

                         // With --dummy-output the notice still appears, but nothing is created
                         // or kept.
                         std::string dummy = sandbox.dir / "dummy";
                         sandbox.write_list("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
                         std::remove(sandbox.config("homeplaces.locale").c_str());
                         auto result = sandbox.run({"--force", "--dummy-output", dummy});
                         ASSERT_EQ(result.exit_status, 0) << result.err;
                         EXPECT_EQ(result.out,
                                   "Moving DOWNLOAD directory from Downloads to Heruntergeladen\n");
                         EXPECT_EQ(testing_support::read_file(dummy),
                                   header +
                                       "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n"
                                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
                         EXPECT_FALSE(testing_support::exists(sandbox.home + "/Heruntergeladen"));
                         EXPECT_FALSE(testing_support::exists(sandbox.config("homeplaces.locale")));
                     }},
        run_case{
            .name = "latin_one_names_and_the_utf8_fallback_under_the_locales_encoding",
            .defaults = "TRASH=Trash\nVIDEOS=Video\n",
            .prepare =
                [](sandbox_home& sandbox) {
                    in_latin_one_with(sandbox, "filename_encoding=locale\n");
                },
            .list_after = "XDG_TRASH_DIR=\"$HOME/M\xfcll\"\n"
                          "XDG_VIDEOS_DIR=\"$HOME/\xd0\x92\xd0\xb8\xd0\xb4\xd0\xb5\xd0\xbe\"\n",
            .then = expect_latin_one_names},
        run_case{
            .name = "latin_one_names_and_the_utf8_fallback_under_latin1",
            .defaults = "TRASH=Trash\nVIDEOS=Video\n",
            .prepare =
                [](sandbox_home& sandbox) {
                    in_latin_one_with(sandbox, "filename_encoding=latin1\n");
                },
            .list_after = "XDG_TRASH_DIR=\"$HOME/M\xfcll\"\n"
                          "XDG_VIDEOS_DIR=\"$HOME/\xd0\x92\xd0\xb8\xd0\xb4\xd0\xb5\xd0\xbe\"\n",
            .then = expect_latin_one_names},
        run_case{.name = "unconverted_utf8_names_without_a_setting",
                 .defaults = "TRASH=Trash\n",
                 .prepare = in_latin_one,
                 .then =
                     [](sandbox_home& sandbox) {
                         EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/M\xc3\xbcll"));
                     }},
        run_case{.name = "catalogue_names_that_leave_their_place_are_not_taken_at_a_fresh_login",
                 .defaults = "ESCAPE=Escape\nROOTED=Rooted\nHERE=Docs/Here\n",
                 .prepare = with_names_that_leave_their_place,
                 .list_after = own_places,
                 .then = expect_the_defaults_own_places},
        run_case{.name = "catalogue_names_that_leave_their_place_are_not_taken_by_rename",
                 .defaults = "ESCAPE=Escape\nROOTED=Rooted\nHERE=Docs/Here\n",
                 .list = "XDG_ESCAPE_DIR=\"$HOME/Escape\"\nXDG_ROOTED_DIR=\"$HOME/Rooted\"\n",
                 .prepare =
                     [](sandbox_home& sandbox) {
                         with_names_that_leave_their_place(sandbox);
                         testing_support::make_directories(sandbox.home + "/Escape");
                         testing_support::make_directories(sandbox.home + "/Rooted");
                     },
                 .arguments = {"--rename"},
                 .out = "Nothing to rename: the folders have this language's names already\n",
                 .list_after = own_places,
                 .then = expect_the_defaults_own_places}),
    case_name{});

// LANGUAGE chooses the catalogue, except under the C locale, and under C.UTF-8 where the C
// library treats that as C: the names come through the C library, so its own lookup in the
// same catalogue says which. The locale file records the message locale without its character
// set, whatever LANGUAGE says.
struct language_case {
    const char* name = "";
    const char* locale = "";
    std::string desktop = {};  // empty: what the C library gives
    const char* recorded = "";
};

using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

class LanguageCases : public testing::TestWithParam<language_case> {};

TEST_P(LanguageCases, LanguageVariableChoosesTheNamesButNotTheRecordedLocale) {
    testing_support::build_locale("en_US.UTF-8", "en_US", "UTF-8");
    const language_case& c = GetParam();
    german_account sandbox(c.locale);
    sandbox.extra_environment = {"LANGUAGE=fr:de"};
    std::string desktop = c.desktop;
    if (desktop.empty()) {
        desktop = testing_support::c_library_translation(
            sandbox.dir / "data2/locale", "xdg-homeplaces", "Desktop", c.locale, "fr:de");
        // One or the other, as the C library's version has it.
        ASSERT_TRUE(desktop == "Schreibtisch" || desktop == "Desktop") << desktop;
        testing::Test::RecordProperty("desktop_under_c_utf8", desktop);
    }
    sandbox.write_defaults("DESKTOP=Desktop\n");
    auto result = sandbox.run({});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              header + "XDG_DESKTOP_DIR=\"$HOME/" + desktop + "\"\n");
    EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), c.recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Translation, LanguageCases,
    testing::Values(language_case{.name = "en_US_UTF_8",
                                  .locale = "en_US.UTF-8",
                                  .desktop = "Schreibtisch",
                                  .recorded = "en_US"},
                    language_case{.name = "C_UTF_8", .locale = "C.UTF-8", .recorded = "C"},
                    language_case{
                        .name = "C", .locale = "C", .desktop = "Desktop", .recorded = "C"}),
    case_name{});

// Its directory is one for the whole build tree, so its two cases run one after the other.
TEST(Translation, BuiltInCatalogueDirectoryIsPreferredOverDataDirs) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    const std::string built_in = updater_testing::own_catalogue_dir;
    // Whether it holds the domain's catalogue or not, the catalogues under XDG_DATA_DIRS are
    // never looked at once it exists.
    struct row {
        const char* what = "";
        const char* catalogue = nullptr;  // none: the directory is there, but empty
        const char* downloads = "";
    } rows[] = {
        {.what = "empty", .downloads = "Downloads"},
        {.what = "with a catalogue",
         .catalogue = "msgid \"Downloads\"\nmsgstr \"Geladen\"\n",
         .downloads = "Geladen"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(built_in);
        testing_support::make_directories(built_in);
        if (r.catalogue != nullptr)
            testing_support::compile_catalogue(r.catalogue,
                                               built_in + "/de/LC_MESSAGES/xdg-homeplaces.mo");
        german_account sandbox;
        sandbox.program = updater_testing::own_catalogues_program;
        sandbox.write_defaults("DOWNLOAD=Downloads\n");
        ASSERT_EQ(sandbox.run({}).exit_status, 0);
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
                  header + "XDG_DOWNLOAD_DIR=\"$HOME/" + r.downloads + "\"\n");
    }
    std::filesystem::remove_all(built_in);
}

}  // namespace
