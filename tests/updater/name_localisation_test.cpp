// SPDX-License-Identifier: MIT
// Translation of default paths through a real catalogue and conversion with iconv.
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/locales.h"
#include "run/run_end_message.h"
#include "steps/installed_translations.h"
#include "steps/locale_file.h"
#include "steps/name_localisation.h"
#include "steps/run_state.h"
#include "unit_fixture.h"

namespace {

using updater_testing::unit_test;
using LocaleFile = unit_test;

// Source text that use_german_catalogue() compiles into the .mo file gettext loads. The last
// translation holds a '/' of its own, so one component of a default path can turn into two levels.
const char* const german_catalogue = R"(msgid "Documents"
msgstr "Dokumente"

msgid "Work"
msgstr "Arbeit"

msgid "Music"
msgstr "Audio/Musik"

msgid "Escape"
msgstr "../Escape"

msgid "Rooted"
msgstr "/srv/public"

msgid "Here"
msgstr "."

msgid "Up"
msgstr ".."
)";

struct NameLocalisation : unit_test {
    void use_german_catalogue() {
        testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
        testing_support::compile_catalogue(german_catalogue,
                                           dir / "locale/de/LC_MESSAGES/xdg-homeplaces.mo");
        setenv("LOCPATH", testing_support::locale_path().c_str(), 1);
        unsetenv("LANGUAGE");
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
        bindtextdomain("xdg-homeplaces", (dir / "locale").c_str());
        bind_textdomain_codeset("xdg-homeplaces", "UTF-8");
        textdomain("xdg-homeplaces");
    }
    void use_encoding(const char* name) {
        close_converter();
        run.encoding_name = name;
        ASSERT_FALSE(updater::open_name_converter(run)) << name;
    }
};

TEST_F(NameLocalisation, WithoutCatalogueOnlySeparatorRunsChange) {
    struct row {
        const char* path;
        const char* result;
    } rows[] = {
        {"Documents/Work", "Documents/Work"},
        {"a//b", "a/b"},
        {"//srv///x/", "/srv/x/"},
        {"/", "/"},
        {"x//", "x/"},
        {"Music", "Music"},
    };
    for (const row& r : rows)
        EXPECT_EQ(updater::translate_default_path(run.name_converter, r.path), r.result);
}

TEST_F(NameLocalisation, EachComponentIsTranslatedOnItsOwn) {
    use_german_catalogue();
    struct row {
        const char* path;
        const char* result;
    } rows[] = {
        {"Documents/Work", "Dokumente/Arbeit"},
        {"/srv//Documents/", "/srv/Dokumente/"},
        // A translation names one folder in its component's place, or the component stays.
        {"Music", "Music"},
        {"Escape", "Escape"},
        {"Documents/Escape", "Dokumente/Escape"},
        {"Rooted", "Rooted"},
        {"/srv/Up/Here", "/srv/Up/Here"},
        {"Work/Unknown", "Arbeit/Unknown"},
    };
    for (const row& r : rows)
        EXPECT_EQ(updater::translate_default_path(run.name_converter, r.path), r.result);
}

TEST_F(NameLocalisation, ConversionToTheFilenameEncoding) {
    struct row {
        const char* encoding;
        const char* name;
        std::string result;
    } rows[] = {
        {"LATIN1", "M\xc3\xbcll", "M\xfcll"},
        // Cyrillic does not fit LATIN1: the UTF-8 name is kept.
        {"LATIN1", "\xd0\x9c\xd1\x83\xd0\xb7\xd1\x8b\xd0\xba\xd0\xb0",
         "\xd0\x9c\xd1\x83\xd0\xb7\xd1\x8b\xd0\xba\xd0\xb0"},
        {"UTF-8", "M\xc3\xbcll", "M\xc3\xbcll"},
        // A stateful encoding: the buffer grows several times, each attempt must start in the
        // initial state, and the final shift back to ASCII must be written.
        {"ISO-2022-JP", "\xe6\x97\xa5", "\x1b$BF|\x1b(B"},
        {"ISO-2022-JP", "\xe6\x97\xa5\xe6\x9c\xac/a", "\x1b$BF|K\\\x1b(B/a"},
    };
    for (const row& r : rows) {
        use_encoding(r.encoding);
        EXPECT_EQ(updater::translate_default_path(run.name_converter, r.name), r.result)
            << r.encoding;
        // The converter is reused: a second name comes out the same.
        EXPECT_EQ(updater::translate_default_path(run.name_converter, r.name), r.result)
            << r.encoding;
    }
}

TEST_F(NameLocalisation, UnknownEncodingIsReported) {
    run.encoding_name = "NO-SUCH-ENCODING";
    const updater::step_result end = updater::open_name_converter(run);
    ASSERT_TRUE(end);
    EXPECT_EQ(updater::run_end_message(*end), "Can't convert from UTF-8 to NO-SUCH-ENCODING\n");
}

// A catalogue whose one translation, a single byte, is made empty, as msgfmt never writes one.
void empty_the_translation(const std::string& path) {
    std::string bytes = testing_support::read_file(path).value_or("");
    const std::size_t text = bytes.find(std::string("X\0", 2));
    ASSERT_NE(text, std::string::npos);
    const std::string entry{'\1', '\0', '\0', '\0', static_cast<char>(text), '\0', '\0', '\0'};
    const std::size_t at = bytes.find(entry);
    ASSERT_TRUE(text < 256 && at != std::string::npos);
    bytes[at] = '\0';
    bytes[at + 4] = static_cast<char>(text + 1);
    testing_support::write_file(path, bytes);
}

// Catalogues of several languages, one of them reached through a link, one a language's
// variant that lacks a name, one with an empty translation, and files and folders that are no
// catalogue.
struct EveryLanguage : NameLocalisation {
    void SetUp() override {
        NameLocalisation::SetUp();
        const std::string base = dir / "catalogues";
        const std::string file = "/LC_MESSAGES/xdg-homeplaces.mo";
        testing_support::compile_catalogue(
            "msgid \"Documents\"\nmsgstr \"Dokumente\"\nmsgid \"Work\"\nmsgstr \"Arbeit\"\n"
            "msgid \"Trash\"\nmsgstr \"M\xc3\xbcll\"\n",
            base + "/de" + file);
        testing_support::compile_catalogue("msgid \"Work\"\nmsgstr \"Travail\"\n",
                                           dir / "elsewhere/fr.mo");
        testing_support::make_directories(base + "/fr/LC_MESSAGES");
        ASSERT_EQ(0, symlink((dir / "elsewhere/fr.mo").c_str(), (base + "/fr" + file).c_str()));
        testing_support::compile_catalogue(
            "msgid \"Documents\"\nmsgstr \"Documentos\"\nmsgid \"Work\"\nmsgstr \"Trabalho\"\n",
            base + "/pt" + file);
        // What pt_BR lacks comes from pt, as at a login in pt_BR.
        testing_support::compile_catalogue("msgid \"Work\"\nmsgstr \"Servi\xc3\xa7o\"\n",
                                           base + "/pt_BR" + file);
        // No folder has an empty name.
        testing_support::compile_catalogue("msgid \"Music\"\nmsgstr \"X\"\n", base + "/qq" + file);
        empty_the_translation(base + "/qq" + file);
        testing_support::write_file(base + "/xx" + file, "not a catalogue");
        testing_support::make_directories(base + "/yy/LC_MESSAGES");
        testing_support::make_directories(base + "/zz" + file);
        bindtextdomain("xdg-homeplaces", base.c_str());
        bind_textdomain_codeset("xdg-homeplaces", "UTF-8");
        textdomain("xdg-homeplaces");
    }
    void TearDown() override {
        unsetenv("LANGUAGE");
        NameLocalisation::TearDown();
    }
};

TEST_F(EveryLanguage, EachDefaultHasTheNamesOfEveryCatalogueWhateverTheLocale) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    setenv("LOCPATH", testing_support::locale_path().c_str(), 1);
    const std::string_view paths[] = {"Documents/Work", "Music", "Trash"};
    const std::vector<updater::text_list> expected = {
        {"Documents/Work", "Dokumente/Arbeit", "Documents/Travail", "Documentos/Trabalho",
         "Documentos/Servi\xc3\xa7o"},
        {"Music"},
        {"Trash", "M\xc3\xbcll"},
    };
    struct row {
        const char* locale;
        const char* language;  // none: unset
    } rows[] = {
        {"C", nullptr}, {"C", "fr"}, {"C.UTF-8", "de"}, {"C.UTF-8", nullptr}, {"de_DE.UTF-8", "fr"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.locale) + ", LANGUAGE " + (r.language ? r.language : "unset"));
        ASSERT_NE(std::setlocale(LC_ALL, r.locale), nullptr);
        if (r.language != nullptr)
            setenv("LANGUAGE", r.language, 1);
        else
            unsetenv("LANGUAGE");
        const std::string before = updater::translate_components("Documents/Work");
        EXPECT_EQ(updater::names_in_every_language(run, paths), expected);
        // Nothing of the locale, the environment or the message functions' choice moved.
        EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), r.locale);
        if (r.language != nullptr)
            EXPECT_STREQ(std::getenv("LANGUAGE"), r.language);
        else
            EXPECT_EQ(std::getenv("LANGUAGE"), nullptr);
        EXPECT_EQ(updater::translate_components("Documents/Work"), before);
    }
}

TEST_F(EveryLanguage, NamesComeInTheFilenameEncodingAndInUtf8) {
    use_encoding("LATIN1");
    const std::string_view paths[] = {"Trash"};
    EXPECT_EQ(updater::names_in_every_language(run, paths),
              (std::vector<updater::text_list>{{"Trash", "M\xfcll", "M\xc3\xbcll"}}));
}

// The cut is made at the '.', so "de_DE.UTF-8@euro" loses its modifier too, while "sr_RS@latin"
// has no '.' and keeps it.
TEST(LocaleFileText, DropsTheCharacterSetAndWhatFollows) {
    struct row {
        const char* locale;
        const char* text;
    } rows[] = {
        {"de_DE.UTF-8", "de_DE"},
        {"POSIX", "POSIX"},
        {"C", "C"},
        {"sr_RS@latin", "sr_RS@latin"},
        {"de_DE.UTF-8@euro", "de_DE"},
    };
    for (const row& r : rows)
        EXPECT_EQ(updater::locale_file_text(r.locale), r.text);
}

TEST_F(LocaleFile, LocaleFileHoldsTheMessageLocaleWithoutNewline) {
    testing_support::make_directories(config_home);
    testing_support::write_file(config_home + "/homeplaces.locale", "something longer\n");
    EXPECT_TRUE(updater::write_locale_file(run, updater::list_lock{}));
    EXPECT_EQ(testing_support::read_file(config_home + "/homeplaces.locale"), "C");

    setenv("XDG_CONFIG_HOME", (dir / "no/such/dir").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(updater::write_locale_file(run, updater::list_lock{}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't save homeplaces.locale\n");
}

}  // namespace
