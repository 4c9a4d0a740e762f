// SPDX-License-Identifier: MIT
// Diagnostics come from the message catalogue of the text domain, translated before formatting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/locales.h"
#include "common/process.h"
#include "common/sandbox.h"
#include "program_runs.h"

namespace {

// Compiles a German message catalogue into a temporary directory, runs a driver program against it
// and compares the diagnostics. The driver learns the locale, the path of the locale and the
// catalogue directory from its environment, so the locale and the catalogue must exist before the
// first run. Each case gives the operands and the exact line expected, and all of them end with
// status 2.
const char* const german_catalogue = R"(msgid "extra argument %s"
msgstr "überzähliges Argument %s"

msgid "missing argument after %s"
msgstr "fehlendes Argument nach %s"

msgid "%s: binary operator expected"
msgstr "%s: zweistelliger Operator erwartet"

msgid "%s expected, found %s"
msgstr "%2$s gefunden, %1$s erwartet"

msgid "invalid integer %s"
msgstr "ungültige Ganzzahl %s"

msgid "-ot does not accept -l"
msgstr "-ot nimmt kein -l"

msgid "missing ']'"
msgstr "fehlende ‚]‘"
)";

struct translated_case {
    std::vector<std::string> operands;
    std::string line;
    std::string argv0 = "test";
};

// Runs each case under a German UTF-8 locale with the text domain bound to `catalogues`.
void expect_lines(const std::string& catalogues, const std::vector<translated_case>& cases) {
    for (const translated_case& each : cases) {
        testing_support::run_request request;
        request.program = CATALOGUE_DRIVER;
        request.argv0 = each.argv0;
        request.arguments = each.operands;
        request.environment = testing_support::minimal_environment(
            {"LC_ALL=de_DE.UTF-8", "LOCPATH=" + testing_support::locale_path(),
             "CATALOGUE_DIR=" + catalogues});
        const testing_support::run_result result = testing_support::run(request);
        SCOPED_TRACE(expressions_testing::describe(each.operands));
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.err, each.line);
        EXPECT_EQ(result.out, "");
    }
}

TEST(TranslatedMessages, EveryDiagnosticGoesThroughTheCatalogue) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    testing_support::temp_dir catalogues;
    testing_support::compile_catalogue(german_catalogue, catalogues / "de/LC_MESSAGES/brindle.mo");
    // Curved quotes: the marks of a UTF-8 locale whose catalogue leaves them untranslated.
    expect_lines(catalogues.path,
                 {
                     {{"a", "=", "a", "b"}, "test: überzähliges Argument ‘b’\n"},
                     {{"x", "y"}, "test: fehlendes Argument nach ‘y’\n"},
                     {{"x", "y", "z"}, "test: ‘y’: zweistelliger Operator erwartet\n"},
                     {{"(", "x", "-a", "y", "z", ")"}, "test: ‘z’ gefunden, ‘)’ erwartet\n"},
                     {{"1", "-lt", "eins"}, "test: ungültige Ganzzahl ‘eins’\n"},
                     {{"a", "-ot", "-l", "b"}, "test: -ot nimmt kein -l\n"},
                     // Without a translation the message stays as written.
                     {{"-q", "x"}, "test: ‘-q’: unary operator expected\n"},
                     {{"a", "=", "a"}, "[: fehlende ‚]‘\n", "["},
                 });
}

// Translations whose directives would make the formatter read, skip or write arguments other
// than those the message passes. The compiler's check would refuse them; compiled without it,
// they are in the catalogue all the same.
const char* const mismatched_catalogue = R"(msgid "extra argument %s"
msgstr "EXTRA %s %s"

msgid "%s: binary operator expected"
msgstr "BINARY %n %s"

msgid "invalid integer %s"
msgstr "INVALID %1$s %3$s"

msgid "-nt does not accept -l"
msgstr "-nt nimmt kein %s"

msgid "%s expected, found %s"
msgstr "%2$s gefunden, %2$s erwartet"

msgid "%s expected"
msgstr "erwartet"

msgid "missing argument after %s"
msgstr "fehlendes Argument nach %d"

msgid "%s: unary operator expected"
msgstr "%1$s: %s einstellig"

msgid "missing ']'"
msgstr "fehlende ‚]‘ %m"

msgid "-ef does not accept -l"
msgstr "-ef nimmt kein -l %"

msgid "-ot does not accept -l"
msgstr "-ot nimmt zu 100 %% kein -l"
)";

TEST(TranslatedMessages, ATranslationWithOtherDirectivesGivesWayToTheMessage) {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    testing_support::temp_dir catalogues;
    testing_support::compile_catalogue(mismatched_catalogue,
                                       catalogues / "de/LC_MESSAGES/brindle.mo");
    expect_lines(catalogues.path,
                 {
                     {{"a", "=", "a", "b"}, "test: extra argument ‘b’\n"},
                     {{"x", "y", "z"}, "test: ‘y’: binary operator expected\n"},
                     {{"1", "-lt", "eins"}, "test: invalid integer ‘eins’\n"},
                     {{"x", "-nt", "-l", "y"}, "test: -nt does not accept -l\n"},
                     {{"(", "x", "-a", "y", "z", ")"}, "test: ‘)’ expected, found ‘z’\n"},
                     {{"(", "x", "=", "y"}, "test: ‘)’ expected\n"},
                     {{"x", "y"}, "test: missing argument after ‘y’\n"},
                     {{"-q", "x"}, "test: ‘-q’: unary operator expected\n"},
                     {{"a", "=", "a"}, "[: missing ']'\n", "["},
                     {{"a", "-ef", "-l", "b"}, "test: -ef does not accept -l\n"},
                     // A literal percent sign is no directive: the translation stays.
                     {{"a", "-ot", "-l", "b"}, "test: -ot nimmt zu 100 % kein -l\n"},
                 });
}

}  // namespace
