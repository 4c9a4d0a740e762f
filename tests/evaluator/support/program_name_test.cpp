// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <initializer_list>
#include <string>

#include "common/locales.h"
#include "common/sandbox.h"
#include "driver_run.h"

namespace {

using support_tests::run_driver;

// The driver is started under chosen values of argv[0], and the name it records is read back from
// both its standard output and the prefix of a diagnostic. The table covers names that are kept or
// shortened. The remaining tests cover a null name, which must abort with one fixed message,
// whether the driver passes the null itself or the kernel starts it with no arguments. The shared
// check for that abort takes a finished run, so it serves each way of getting there.
struct name_case {
    const char* argv0;
    const char* name;        // what diagnostics begin with
    const char* short_name;  // program_invocation_short_name afterwards
};

TEST(ProgramName, StripsOnlyABuildTreeLibsDirectory) {
    // The directory is dropped only if the seven characters before the base name are "/.libs/",
    // and only then is a leading "lt-" dropped too. So "src/.libs/lt-test" gives "test",
    // "src/.libs/xlt-test" loses just the directory, and a plain "lt-test" stays whole.
    const name_case cases[] = {
        {"/usr/bin/test", "/usr/bin/test", "test"},
        {"test", "test", "test"},
        {"src/.libs/lt-test", "test", "test"},
        {"src/.libs/test", "test", "test"},
        {"/.libs/lt-test", "test", "test"},
        {"x/.libs/lt-", "", ""},
        // Only 6 characters before the base name: too short to hold "/.libs/".
        {".libs/lt-test", ".libs/lt-test", "lt-test"},
        {"lt-test", "lt-test", "lt-test"},
        {"src/libs/lt-test", "src/libs/lt-test", "lt-test"},
        {"src.libs/lt-test", "src.libs/lt-test", "lt-test"},
        {"src/.libs/sub/lt-test", "src/.libs/sub/lt-test", "lt-test"},
        {"src/.libs/xlt-test", "xlt-test", "xlt-test"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.argv0);
        const auto result = run_driver({"names"}, {}, c.argv0);
        EXPECT_EQ(0, result.exit_status);
        EXPECT_EQ(std::string(c.name) + "\n" + c.short_name + "\n", result.out);
        // The prefix must be the recorded name, not the original argv[0]; for the empty name the
        // line starts with the colon.
        EXPECT_EQ(std::string(c.name) + ": extra argument 'x'\n", result.err);
    }
}

void expect_null_name_abort(const testing_support::run_result& result) {
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(SIGABRT, result.signal);
    // The line has no "drv: " in front, as there is no program name to print.
    EXPECT_EQ("A NULL argv[0] was passed through an exec system call.\n", result.err);
    EXPECT_EQ("", result.out);
}

TEST(ProgramName, NullNameAbortsWithTheFixedMessage) {
    expect_null_name_abort(run_driver({"null-name"}));

    // Fixed even where the catalogue translates it.
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    testing_support::temp_dir catalogues;
    testing_support::compile_catalogue(
        R"(msgid "A NULL argv[0] was passed through an exec system call.\n"
msgstr "Ein NULL-argv[0] kam durch einen exec-Systemaufruf.\n"

msgid "write error"
msgstr "Schreibfehler"
)",
        catalogues / "de/LC_MESSAGES/brindle.mo");
    // LANGUAGE is not set, so gettext goes by LC_ALL and falls back from de_DE to the "de"
    // directory used above. The list is named because both runs below need the same settings.
    const std::initializer_list<std::string> german = {"LC_ALL=de_DE.UTF-8",
                                                       "LOCPATH=" + testing_support::locale_path(),
                                                       "CATALOGUE_DIR=" + catalogues.path};
    // The catalogue is read in this setting: another message of the support is translated.
    const auto translated = run_driver(
        {"write", "lost"}, [] { close(1); }, "drv", german);
    // Standard output is closed in the child, so the write fails. Only the start is compared,
    // leaving the system's error text open.
    EXPECT_TRUE(translated.err.starts_with("drv: Schreibfehler")) << translated.err;
    expect_null_name_abort(run_driver({"null-name"}, {}, "drv", german));
}

TEST(ProgramName, EmptyArgumentVector) {
    testing_support::run_request request;
    request.program = SUPPORT_DRIVER;
    // The request is filled in by hand because run_driver always supplies an argv[0].
    request.empty_argument_vector = true;
    request.environment = testing_support::minimal_environment();
    const auto result = testing_support::run(request);
    // Linux 5.18 and later hand a program started this way an empty argv[0] instead of none.
    if (!result.signalled) {
        // With an empty argv[0] the driver has a name to record and no mode, so it returns 0
        // without printing.
        EXPECT_EQ(0, result.exit_status);
        EXPECT_EQ("", result.err);
        GTEST_SKIP() << "the kernel supplied an argv[0]";
    }
    expect_null_name_abort(result);
}

}  // namespace
