// SPDX-License-Identifier: MIT
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/locales.h"
#include "common/sandbox.h"
#include "quoting/locale_charset.h"
#include "quoting_run.h"

namespace {

// When set, the answer the system gives for CODESET; real locales cannot give null or "".
std::optional<const char*> forced_codeset;

}  // namespace

// Being defined in the test program, this takes the place of the C library's function for
// in-process callers bound to it, which lets a test choose the answer for CODESET while other
// items keep their real answers.
extern "C" char* nl_langinfo(nl_item item) noexcept {
    using query = char* (*)(nl_item);
    // RTLD_NEXT starts the search after this object and so finds the C library's function; an
    // ordinary lookup by name could return this one and recurse without end. The static keeps the
    // lookup to one per process.
    static const auto next = reinterpret_cast<query>(dlsym(RTLD_NEXT, "nl_langinfo"));
    // The optional is tested, not the pointer in it, because null is itself one of the forced
    // answers.
    if (item == CODESET && forced_codeset.has_value())
        return const_cast<char*>(*forced_codeset);
    return next(item);
}

namespace {

using quoting_tests::charset_name;
using quoting_tests::in_locale;
using quoting_tests::left_quote;
using quoting_tests::quote_all;
using quoting_tests::quoting_setup;
using quoting_tests::right_quote;
using quoting_tests::run_quoting;
using quoting_tests::with_aliases;

// What the system calls the character set of the C locale.
const std::string c_codeset = "ANSI_X3.4-1968";

// The default setup names an alias directory that does not exist, so the driver prints the
// system's own name. Its newline comes from puts. A locale has to be built before the driver that
// selects it is started.
TEST(LocaleCharset, SystemNameWithoutAnAliasFile) {
    EXPECT_EQ(c_codeset + "\n", charset_name({}));
    testing_support::build_locale("en_US.UTF-8", "en_US", "UTF-8");
    EXPECT_EQ("UTF-8\n", charset_name(in_locale("en_US.UTF-8")));
    testing_support::build_locale("zh_CN.GB18030", "zh_CN", "GB18030");
    EXPECT_EQ("GB18030\n", charset_name(in_locale("zh_CN.GB18030")));
}

// Calls the function in this process, since forced_codeset is a variable of this process that a
// separately started driver would not see.
TEST(LocaleCharset, NoNameFromTheSystemIsAscii) {
    // Has to come before the first request for the name, because the alias file is read once per
    // process and its result is kept.
    ASSERT_EQ(0, setenv("CHARSETALIASDIR", "/nonexistent/charset-alias", 1));
    // The cast gives both list elements one type; a bare nullptr beside "" would leave the element
    // type undeducible.
    for (const char* answer : {static_cast<const char*>(nullptr), ""}) {
        forced_codeset = answer;
        // The answer is copied and the override lifted before the expectation, so nothing the test
        // framework does runs under the forced value.
        const std::string name = evaluator::locale_charset_name();
        forced_codeset.reset();
        EXPECT_EQ("ASCII", name) << (answer == nullptr ? "null" : "empty");
    }
}

// An entry is two words, the system's name and then the name to use, with any white space between
// them, newlines included. Each case is the full content of one alias file.
TEST(LocaleCharset, AliasFileEntries) {
    struct alias_case {
        const char* what;
        std::string content;
        std::string name;
    };
    // Fifty bytes is the longest word taken whole: of the 54 bytes "b...btail" the first 50 become
    // the name, and "tail" is left over as a word of its own.
    const std::string fifty(50, 'b');
    // Many cases carry a decoy that would be printed if its rule broke, such as Wrong inside a
    // comment or Second after an earlier match. The two star cases hold the same entries in
    // opposite order, which shows that position decides and not exactness.
    const alias_case cases[] = {
        {"one entry", c_codeset + " Plain\n", "Plain"},
        {"comments and blank lines",
         "# a comment " + c_codeset + " Wrong\n\n  \t\n#\n" + c_codeset +
             " Right # not a comment\n",
         "Right"},
        {"an entry over two lines", "\n" + c_codeset + "\n\n\tSplit\n", "Split"},
        {"the first match wins", "Other X\n" + c_codeset + " First\n" + c_codeset + " Second\n",
         "First"},
        {"a star matches any name", "Other X\n* Star\n", "Star"},
        {"an exact entry before the star", c_codeset + " Exact\n* Star\n", "Exact"},
        {"the star before an exact entry", "* Star\n" + c_codeset + " Exact\n", "Star"},
        {"a lone word at the end", c_codeset + " Kept\nlonely", "Kept"},
        {"only a lone word", c_codeset, c_codeset},
        {"a comment without a newline at the end", c_codeset + " Kept\n# last", "Kept"},
        {"words longer than 50 bytes are split", c_codeset + " " + fifty + "tail\n", fifty},
        {"no entry at all", "# nothing here\n", c_codeset},
    };
    for (const alias_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own directory and its own driver process, so no table loaded for one
        // case can answer for the next.
        testing_support::temp_dir aliases;
        testing_support::write_file(aliases / "charset.alias", c.content);
        EXPECT_EQ(c.name + "\n", charset_name(with_aliases(aliases.path)));
    }
}

// No slash, one slash or two at the end of the directory must all lead to the same file.
TEST(LocaleCharset, AliasDirectoryFromTheEnvironment) {
    testing_support::temp_dir aliases;
    testing_support::write_file(aliases / "charset.alias", c_codeset + " Found\n");
    EXPECT_EQ("Found\n", charset_name(with_aliases(aliases.path)));
    EXPECT_EQ("Found\n", charset_name(with_aliases(aliases.path + "/")));
    EXPECT_EQ("Found\n", charset_name(with_aliases(aliases.path + "//")));

    // Set but empty: the built-in directory, not the working directory or the root.
    const std::string built_in = charset_name(with_aliases(BRINDLE_CHARSET_ALIAS_DIR));
    // The working directory holds an alias file that says Found, so an empty value taken as a
    // relative path would print that instead of the built-in directory's answer.
    quoting_setup empty = with_aliases("");
    empty.working_directory = aliases.path;
    EXPECT_EQ(built_in, charset_name(empty));
}

TEST(LocaleCharset, SymbolicLinkIsRefused) {
    testing_support::temp_dir aliases;
    testing_support::write_file(aliases / "real/charset.alias", c_codeset + " Linked\n");
    testing_support::make_directories(aliases / "link");
    ASSERT_EQ(0, symlink((aliases / "real/charset.alias").c_str(),
                         (aliases / "link/charset.alias").c_str()));
    // Reading the target directly comes first: it proves the content usable, so the plain system
    // name on the next line can only come from the link being refused.
    EXPECT_EQ("Linked\n", charset_name(with_aliases(aliases / "real")));
    EXPECT_EQ(c_codeset + "\n", charset_name(with_aliases(aliases / "link")));
}

// The driver prints the name, overwrites the file and prints the name again, all in one process; a
// second read would show up as After.
TEST(LocaleCharset, AliasFileIsReadOncePerProcess) {
    testing_support::temp_dir aliases;
    const std::string file = aliases / "charset.alias";
    testing_support::write_file(file, c_codeset + " Before\n");
    const auto result =
        run_quoting(with_aliases(aliases.path), {"charset-reread", file, c_codeset + " After\n"});
    EXPECT_EQ(0, result.exit_status);
    EXPECT_EQ("Before\nBefore\n", result.out);

    // An unusable file is remembered as well.
    testing_support::temp_dir late;
    // The directory exists but the file does not until the driver creates it between its two
    // answers, so the second answer would be Late if the failed first attempt were not kept.
    const auto missing = run_quoting(
        with_aliases(late.path), {"charset-reread", late / "charset.alias", c_codeset + " Late\n"});
    EXPECT_EQ(c_codeset + "\n" + c_codeset + "\n", missing.out);
}

// An alias entry can give the C locale any name, so the choice of marks is tested here without
// building a locale for each character set.
TEST(LocaleCharset, MarksFollowTheCanonicalName) {
    struct marks_case {
        const char* canonical;
        std::string open;
        std::string close;
    };
    // Letter case is ignored but the whole name must match: UTF-8x and GB180300 would get the
    // special marks if only a prefix were compared.
    const marks_case cases[] = {
        {"UTF-8", left_quote, right_quote},
        {"utf-8", left_quote, right_quote},
        {"uTf-8", left_quote, right_quote},
        {"UTF8", "'", "'"},
        {"UTF-8x", "'", "'"},
        {"UTF-16", "'", "'"},
        {"GB18030", "\xA1\xAE", "\xA1\xAF"},
        {"gb18030", "\xA1\xAE", "\xA1\xAF"},
        {"GB2312", "'", "'"},
        {"GB180300", "'", "'"},
        {"ISO-8859-1", "'", "'"},
    };
    for (const marks_case& c : cases) {
        SCOPED_TRACE(c.canonical);
        testing_support::temp_dir aliases;
        testing_support::write_file(aliases / "charset.alias",
                                    c_codeset + " " + c.canonical + "\n");
        EXPECT_EQ(std::vector<std::string>{c.open + "ab" + c.close},
                  quote_all(with_aliases(aliases.path), {"ab"}));
    }
}

}  // namespace
