// SPDX-License-Identifier: MIT
// Translation of default paths through a real catalogue and conversion with iconv.
#include <libintl.h>

#include <clocale>
#include <cstdlib>

#include "common/locales.h"
#include "steps/locale_file.h"
#include "steps/name_localisation.h"
#include "steps/run_state.h"
#include "unit_fixture.h"

namespace {

using updater_testing::unit_test;
using LocaleFile = unit_test;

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
        ASSERT_TRUE(updater::open_name_converter(run)) << name;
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
    testing::internal::CaptureStderr();
    EXPECT_FALSE(updater::open_name_converter(run));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Can't convert from UTF-8 to NO-SUCH-ENCODING\n");
}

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
    updater::write_locale_file(run, updater::list_lock{});
    EXPECT_EQ(testing_support::read_file(config_home + "/homeplaces.locale"), "C");

    setenv("XDG_CONFIG_HOME", (dir / "no/such/dir").c_str(), 1);
    testing::internal::CaptureStderr();
    updater::write_locale_file(run, updater::list_lock{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't save homeplaces.locale\n");
}

}  // namespace
