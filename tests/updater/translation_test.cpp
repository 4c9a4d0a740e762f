// SPDX-License-Identifier: MIT
// Translated directory names from a real catalogue in a real locale, and filename encodings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/locales.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "sandbox_home.h"

namespace {

using updater_testing::sandbox_home;

const std::string header(updater::list_file_header);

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
    explicit german_account(const std::string& locale_name = "de_DE.UTF-8") {
        program = updater_testing::uncatalogued_program;
        locale = locale_name;
        std::string second = dir / "data2";
        testing_support::compile_catalogue(german_catalogue,
                                           second + "/locale/de/LC_MESSAGES/xdg-homeplaces.mo");
        // The first element without a locale directory is passed over.
        testing_support::make_directories(data_dir);
        data_dirs = data_dir + ":" + second;
    }
};

TEST(Translation, FreshAccountGetsNamesTranslatedComponentByComponent) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    german_account sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\nDOCUMENTS=Documents/Work\nMUSIC=Music\n");
    auto result = sandbox.run({});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              header +
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente/Arbeit\"\n"
                  "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/Dokumente/Arbeit"));
    EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), "de_DE");
}

// LANGUAGE chooses the catalogue, except under the C locale, and under C.UTF-8 where the C
// library treats that as C: the names come through the C library, so its own lookup in the
// same catalogue says which. The locale file records the message locale without its character
// set, whatever LANGUAGE says.
TEST(Translation, LanguageVariableChoosesTheNamesButNotTheRecordedLocale) {
    testing_support::build_locale("en_US.UTF-8", "en_US", "UTF-8");
    struct row {
        const char* locale;
        std::string desktop;  // empty: what the C library gives
        const char* recorded;
    } rows[] = {
        {"en_US.UTF-8", "Schreibtisch", "en_US"},
        {"C.UTF-8", "", "C"},
        {"C", "Desktop", "C"},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.locale);
        german_account sandbox(r.locale);
        sandbox.extra_environment = {"LANGUAGE=fr:de"};
        if (r.desktop.empty()) {
            r.desktop = testing_support::c_library_translation(
                sandbox.dir / "data2/locale", "xdg-homeplaces", "Desktop", r.locale, "fr:de");
            // One or the other, as the C library's version has it.
            ASSERT_TRUE(r.desktop == "Schreibtisch" || r.desktop == "Desktop") << r.desktop;
            testing::Test::RecordProperty("desktop_under_c_utf8", r.desktop);
        }
        sandbox.write_defaults("DESKTOP=Desktop\n");
        auto result = sandbox.run({});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
                  header + "XDG_DESKTOP_DIR=\"$HOME/" + r.desktop + "\"\n");
        EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), r.recorded);
    }
}

TEST(Translation, ExistingEnglishDesktopIsKeptUnlessForced) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    for (bool force : {false, true}) {
        german_account sandbox;
        sandbox.write_defaults("DESKTOP=Desktop\nDOWNLOAD=Downloads\n");
        testing_support::make_directories(sandbox.home + "/Desktop");
        auto result =
            sandbox.run(force ? std::vector<std::string>{"--force"} : std::vector<std::string>{});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        // No assignment existed before, so even --force moves nothing.
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
                  header + "XDG_DESKTOP_DIR=\"$HOME/" + (force ? "Schreibtisch" : "Desktop") +
                      "\"\nXDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n");
        EXPECT_EQ(testing_support::is_directory(sandbox.home + "/Schreibtisch"), force);
    }
}

TEST(Translation, ForceMovesExistingAssignmentsAndWritesTheLocaleFile) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    german_account sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\nDOWNLOAD=Downloads\n");
    testing_support::make_directories(sandbox.home + "/Desktop");
    testing_support::write_file(sandbox.home + "/Desktop/note", "keep");
    sandbox.write_list(
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n");
    auto result = sandbox.run({"--force"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "Moving DESKTOP directory from Desktop to Schreibtisch\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
              header +
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                  "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n");
    EXPECT_EQ(testing_support::read_file(sandbox.home + "/Desktop/note"), "keep");
    EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/Schreibtisch"));
    // Already the fresh name: examined by nobody, created by nobody.
    EXPECT_FALSE(testing_support::exists(sandbox.home + "/Heruntergeladen"));
    EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), "de_DE");

    // With --dummy-output the notice still appears, but nothing is created or kept.
    std::string dummy = sandbox.dir / "dummy";
    sandbox.write_list("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    std::remove(sandbox.config("homeplaces.locale").c_str());
    result = sandbox.run({"--force", "--dummy-output", dummy});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "Moving DOWNLOAD directory from Downloads to Heruntergeladen\n");
    EXPECT_EQ(testing_support::read_file(dummy), header +
                                                     "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n"
                                                     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_FALSE(testing_support::exists(sandbox.home + "/Heruntergeladen"));
    EXPECT_FALSE(testing_support::exists(sandbox.config("homeplaces.locale")));
}

TEST(Translation, LatinOneNamesAndTheUtf8FallbackForNamesItCannotHold) {
    testing_support::build_locale("de_DE.ISO-8859-1", "de_DE", "ISO-8859-1");
    struct row {
        const char* setting;
    } rows[] = {{"filename_encoding=locale\n"}, {"filename_encoding=latin1\n"}};
    for (const row& r : rows) {
        german_account sandbox("de_DE.ISO-8859-1");
        sandbox.write_defaults("TRASH=Trash\nVIDEOS=Video\n");
        testing_support::write_file(sandbox.config("homeplaces.conf"), r.setting);
        auto result = sandbox.run({});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
                  header + "XDG_TRASH_DIR=\"$HOME/M\xfcll\"\n" +
                      "XDG_VIDEOS_DIR=\"$HOME/\xd0\x92\xd0\xb8\xd0\xb4\xd0\xb5\xd0\xbe\"\n")
            << r.setting;
        EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/M\xfcll"));
        EXPECT_TRUE(testing_support::is_directory(sandbox.home +
                                                  "/\xd0\x92\xd0\xb8\xd0\xb4\xd0\xb5\xd0\xbe"));
        EXPECT_EQ(testing_support::read_file(sandbox.config("homeplaces.locale")), "de_DE");
    }
}

TEST(Translation, UnconvertedUtf8NamesWithoutASetting) {
    testing_support::build_locale("de_DE.ISO-8859-1", "de_DE", "ISO-8859-1");
    german_account sandbox("de_DE.ISO-8859-1");
    sandbox.write_defaults("TRASH=Trash\n");
    ASSERT_EQ(sandbox.run({}).exit_status, 0);
    EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/M\xc3\xbcll"));
}

TEST(Translation, BuiltInCatalogueDirectoryIsPreferredOverDataDirs) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    const std::string built_in = updater_testing::own_catalogue_dir;
    // Whether it holds the domain's catalogue or not, the catalogues under XDG_DATA_DIRS are
    // never looked at once it exists.
    struct row {
        const char* what;
        const char* catalogue;  // none: the directory is there, but empty
        const char* downloads;
    } rows[] = {
        {"empty", nullptr, "Downloads"},
        {"with a catalogue", "msgid \"Downloads\"\nmsgstr \"Geladen\"\n", "Geladen"},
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

// A catalogue whose name for a folder climbs out of the home, or starts at the root, or names
// the folder's own directory: every path made from it stays where the default's own would be.
TEST(Translation, CatalogueNamesThatLeaveTheirPlaceAreNotTaken) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    struct row {
        const char* what;
        std::vector<std::string> arguments;
        const char* list;  // before the run
    } rows[] = {
        {"a fresh login", {}, ""},
        {"--rename of the English folders",
         {"--rename"},
         "XDG_ESCAPE_DIR=\"$HOME/Escape\"\nXDG_ROOTED_DIR=\"$HOME/Rooted\"\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sandbox_home sandbox;
        sandbox.program = updater_testing::uncatalogued_program;
        sandbox.locale = "de_DE.UTF-8";
        testing_support::compile_catalogue(
            "msgid \"Escape\"\nmsgstr \"../Escape\"\n"
            "msgid \"Rooted\"\nmsgstr \"" +
                (sandbox.dir / "Rooted") +
                "\"\n"
                "msgid \"Here\"\nmsgstr \".\"\n",
            sandbox.data_dir + "/locale/de/LC_MESSAGES/xdg-homeplaces.mo");
        sandbox.write_defaults("ESCAPE=Escape\nROOTED=Rooted\nHERE=Docs/Here\n");
        if (*r.list != '\0') {
            sandbox.write_list(r.list);
            testing_support::make_directories(sandbox.home + "/Escape");
            testing_support::make_directories(sandbox.home + "/Rooted");
        }
        auto result = sandbox.run(r.arguments);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(testing_support::read_file(sandbox.list_path()),
                  header +
                      "XDG_ESCAPE_DIR=\"$HOME/Escape\"\nXDG_ROOTED_DIR=\"$HOME/Rooted\"\n"
                      "XDG_HERE_DIR=\"$HOME/Docs/Here\"\n");
        EXPECT_FALSE(testing_support::exists(sandbox.dir / "Escape"));
        EXPECT_FALSE(testing_support::exists(sandbox.dir / "Rooted"));
        EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/Escape"));
        EXPECT_TRUE(testing_support::is_directory(sandbox.home + "/Docs/Here"));
    }
}

}  // namespace
