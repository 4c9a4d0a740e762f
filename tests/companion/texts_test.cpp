// SPDX-License-Identifier: MIT
// The notifications' texts in the user's language, through the catalogues the build compiles
// from the project's own translations, under real locales.
#include <gtest/gtest.h>
#include <libintl.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/locales.h"
#include "common/named_cases.h"
#include "texts/question_texts.h"
#include "texts/result_texts.h"
#include "texts/stay_reasons.h"
#include "texts/text_domain.h"

namespace {

using companion::folder_rename;
using companion::folder_stay;
using companion::notification_text;
using companion::stay_reason;
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

// The session's language: a locale built for the test, or C.
struct language {
    const char* locale;  // as in LANG
    const char* source;  // localedef's input, or nullptr for a built-in locale
};

void use_language(const language& session) {
    if (session.source != nullptr)
        testing_support::build_locale(session.locale, session.source, "UTF-8");
    setenv("LOCPATH", testing_support::locale_path().c_str(), 1);
    unsetenv("LANGUAGE");
    ASSERT_NE(std::setlocale(LC_ALL, session.locale), nullptr) << session.locale;
    bindtextdomain(companion::text_domain, CATALOGUE_DIR);
    bind_textdomain_codeset(companion::text_domain, "UTF-8");
}

const language english{"C", nullptr};
const language german{"de_DE.UTF-8", "de_DE"};
const language french{"fr_FR.UTF-8", "fr_FR"};
const language slovenian{"sl_SI.UTF-8", "sl_SI"};

const std::vector<folder_rename> one_folder{{"Schreibtisch", "Bureau"}};
const std::vector<folder_rename> two_folders{{"Schreibtisch", "Bureau"}, {"Bilder", "Images"}};
const std::vector<folder_rename> three_folders{
    {"Schreibtisch", "Bureau"}, {"Bilder", "Images"}, {"Musik", "Musique"}};

struct question_case {
    const char* name;
    language session;
    const std::vector<folder_rename>* folders;
    const char* summary;
    const char* body;
};

const question_case question_cases[] = {
    {"EnglishOne", english, &one_folder, "A folder has a name of another language",
     "This folder can take its name in your language, with everything in it:\n"
     "Schreibtisch → Bureau"},
    {"EnglishTwo", english, &two_folders, "Folders have names of another language",
     "These folders can take their names in your language, with everything in them:\n"
     "Schreibtisch → Bureau\nBilder → Images"},
    {"GermanOne", german, &one_folder, "Ein Ordner hat einen Namen in einer anderen Sprache",
     "Dieser Ordner kann seinen Namen in Ihrer Sprache erhalten, mit allem, was er enthält:\n"
     "Schreibtisch → Bureau"},
    {"GermanTwo", german, &two_folders, "Ordner haben Namen in einer anderen Sprache",
     "Diese Ordner können ihre Namen in Ihrer Sprache erhalten, mit allem, was sie enthalten:\n"
     "Schreibtisch → Bureau\nBilder → Images"},
    // Slovenian has a form of its own for two.
    {"SlovenianOne", slovenian, &one_folder, "Mapa ima ime v drugem jeziku",
     "To mapo lahko preimenujete v ime v vašem jeziku, skupaj z vso njeno vsebino:\n"
     "Schreibtisch → Bureau"},
    {"SlovenianTwo", slovenian, &two_folders, "Mapi imata imeni v drugem jeziku",
     "Ti mapi lahko preimenujete v imeni v vašem jeziku, skupaj z vso njuno vsebino:\n"
     "Schreibtisch → Bureau\nBilder → Images"},
    {"SlovenianThree", slovenian, &three_folders, "Mape imajo imena v drugem jeziku",
     "Te mape lahko preimenujete v imena v vašem jeziku, skupaj z vso njihovo vsebino:\n"
     "Schreibtisch → Bureau\nBilder → Images\nMusik → Musique"},
};

struct QuestionText : ::testing::TestWithParam<question_case> {};

TEST_P(QuestionText, NamesEveryFolderInTheSessionLanguage) {
    const question_case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(use_language(c.session));
    const notification_text text = companion::question_text(*c.folders);
    EXPECT_EQ(text.summary, c.summary);
    EXPECT_EQ(text.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuestionText, ::testing::ValuesIn(question_cases),
                         testing_support::case_name{});

TEST(ActionLabels, AreInTheSessionLanguage) {
    struct row {
        language session;
        const char* rename;
        const char* keep;
    } rows[] = {
        {english, "Rename folders", "Keep names"},
        {german, "Ordner umbenennen", "Namen behalten"},
        {french, "Renommer les dossiers", "Garder les noms"},
    };
    for (const row& r : rows) {
        ASSERT_NO_FATAL_FAILURE(use_language(r.session));
        EXPECT_EQ(companion::rename_label(), r.rename) << r.session.locale;
        EXPECT_EQ(companion::keep_label(), r.keep) << r.session.locale;
    }
}

const std::vector<folder_rename> none_moved;
const std::vector<folder_stay> none_stayed;
const std::vector<folder_stay> pictures_stayed{
    {{"Bilder", "Images"}, stay_reason::new_name_not_empty, 0}};
const std::vector<folder_stay> two_stayed{
    {{"Bilder", "Images"}, stay_reason::new_name_not_empty, 0},
    {{"Musik", "Musique"}, stay_reason::other_owner, 0}};

struct result_case {
    const char* name;
    language session;
    const std::vector<folder_rename>* moved;
    const std::vector<folder_stay>* stayed;
    const char* summary;
    const char* body;
};

const result_case result_cases[] = {
    {"EnglishAllMoved", english, &two_folders, &none_stayed, "Folders renamed",
     "Schreibtisch → Bureau\nBilder → Images"},
    {"EnglishOneMoved", english, &one_folder, &none_stayed, "Folder renamed",
     "Schreibtisch → Bureau"},
    {"EnglishNoneMoved", english, &none_moved, &pictures_stayed, "A folder was not renamed",
     "Bilder → Images: a folder by the new name exists and is not empty"},
    {"EnglishSomeMoved", english, &one_folder, &two_stayed, "Some folders were not renamed",
     "Renamed:\nSchreibtisch → Bureau\nNot renamed:\n"
     "Bilder → Images: a folder by the new name exists and is not empty\n"
     "Musik → Musique: it belongs to another user"},
    {"GermanSomeMoved", german, &one_folder, &pictures_stayed, "Ein Ordner wurde nicht umbenannt",
     "Umbenannt:\nSchreibtisch → Bureau\nNicht umbenannt:\n"
     "Bilder → Images: ein Ordner mit dem neuen Namen existiert und ist nicht leer"},
    // French sets a space before a colon.
    {"FrenchSomeMoved", french, &one_folder, &two_stayed, "Des dossiers n'ont pas été renommés",
     "Renommés\u00a0:\nSchreibtisch → Bureau\nNon renommés\u00a0:\n"
     "Bilder → Images\u00a0: un dossier portant le nouveau nom existe et n'est pas vide\n"
     "Musik → Musique\u00a0: il appartient à un autre utilisateur"},
};

struct ResultText : ::testing::TestWithParam<result_case> {};

TEST_P(ResultText, SaysWhatMovedAndWhyTheRestStayed) {
    const result_case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(use_language(c.session));
    const notification_text text = companion::result_text(*c.moved, *c.stayed);
    EXPECT_EQ(text.summary, c.summary);
    EXPECT_EQ(text.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultText, ::testing::ValuesIn(result_cases),
                         testing_support::case_name{});

const stay_reason every_reason[] = {
    stay_reason::other_owner,          stay_reason::new_place_inside,
    stay_reason::new_name_not_folder,  stay_reason::new_name_not_empty,
    stay_reason::other_file_system,    stay_reason::new_name_in_use,
    stay_reason::reached_through_link, stay_reason::renames_not_recorded,
    stay_reason::system_error,
};

// Every reason says something of its own, translated, in every language.
TEST(StayReasons, EachHasATextOfItsOwnInEveryLanguage) {
    for (const language& session : {english, german, french, slovenian}) {
        ASSERT_NO_FATAL_FAILURE(use_language(session));
        std::vector<std::string> texts;
        for (stay_reason reason : every_reason) {
            const std::string text = companion::stay_reason_text(reason);
            EXPECT_FALSE(text.empty());
            for (const std::string& other : texts)
                EXPECT_NE(text, other) << session.locale;
            texts.push_back(text);
        }
        if (session.source != nullptr) {
            ASSERT_NO_FATAL_FAILURE(use_language(english));
            for (std::size_t i = 0; i < texts.size(); ++i)
                EXPECT_NE(texts[i], companion::stay_reason_text(every_reason[i]))
                    << session.locale << ": reason " << i << " is not translated";
        }
    }
}

// A system error is said as the C library says it, in the session's language.
TEST(StayReasons, ASystemErrorIsTheLibrarysText) {
    ASSERT_NO_FATAL_FAILURE(use_language(english));
    EXPECT_EQ(companion::stay_reason_text(stay_reason::system_error, EACCES),
              std::strerror(EACCES));
    EXPECT_EQ(companion::stay_reason_text(stay_reason::system_error, 0), "it could not be renamed");
    // Only a system error takes the error's text.
    EXPECT_EQ(companion::stay_reason_text(stay_reason::other_owner, EACCES),
              "it belongs to another user");
}

}  // namespace
