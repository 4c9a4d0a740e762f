// SPDX-License-Identifier: MIT
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/child_setup.h"
#include "common/locales.h"
#include "common/sandbox.h"
#include "common/sanitizers.h"
#include "driver_run.h"
#include "support/diagnostic_output_internal.h"

namespace {

// Two C library formatting entry points are replaced here by forwarders that count, so that
// evaluator::format_message can be called in this process and its use of the general formatter
// measured. The FormatMessage tests compare the counter before and after a call. The Diagnostics
// tests instead run the support driver as a child process, because the behaviour they check ends
// the process or depends on its streams. They judge it by exit status, signal and captured output,
// and the counter plays no part there.
int general_formatter_calls = 0;

}  // namespace

// Counts entries into the general formatter, so that the "%s"-only path can be seen to avoid it.
extern "C" int vasprintf(char** result, const char* format, va_list arguments) noexcept {
    using formatter = int (*)(char**, const char*, va_list);
    // RTLD_NEXT finds the definition that follows this one in the search order; calling vasprintf
    // by name would enter this function again. The static makes the lookup happen once, on the
    // first call.
    static const auto next = reinterpret_cast<formatter>(dlsym(RTLD_NEXT, "vasprintf"));
    ++general_formatter_calls;
    return next(result, format, arguments);
}

// A build with _FORTIFY_SOURCE (a distribution's) calls the checking variant instead.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the C library's name
extern "C" int __vasprintf_chk(char** result, int flag, const char* format,
                               va_list arguments) noexcept {
    using formatter = int (*)(char**, int, const char*, va_list);
    // The same forwarding with the flag passed on unchanged. Both variants raise the same counter,
    // so the expected counts hold whichever one the build calls.
    static const auto next = reinterpret_cast<formatter>(dlsym(RTLD_NEXT, "__vasprintf_chk"));
    ++general_formatter_calls;
    return next(result, flag, format, arguments);
}

namespace {

using support_tests::run_driver;

// `ok` keeps a failed call apart from a message that is empty, since both leave `text` empty.
// `general_calls` is the count for this one call, not the running total.
struct formatted {
    std::string text;
    bool ok;
    int error_number;
    int general_calls;
};

formatted format(const char* format_text, ...) {
    va_list arguments;
    va_start(arguments, format_text);
    // The counter is never reset, so a call's own share is the difference from this value.
    const int calls_before = general_formatter_calls;
    errno = 0;
    char* text = evaluator::format_message(format_text, arguments);
    // The text is copied into the result before the buffer is freed below. A null pointer becomes
    // an empty string here, and free accepts it.
    formatted result{text != nullptr ? text : "", text != nullptr, errno,
                     general_formatter_calls - calls_before};
    va_end(arguments);
    std::free(text);
    return result;
}

TEST(FormatMessage, FormatsOfOnlyStringDirectivesAreJoinedWithoutTheGeneralFormatter) {
    // A format with no directives at all also counts as string-only: the call succeeds with an
    // empty text and no general formatting.
    const formatted empty = format("");
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ("", empty.text);
    EXPECT_EQ(0, empty.general_calls);

    // The argument itself holds directives. They must come out untouched, which shows that only
    // the format is interpreted and never the text put into it.
    const formatted one = format("%s", "100%d %s");
    EXPECT_EQ("100%d %s", one.text);
    EXPECT_EQ(0, one.general_calls);

    const formatted three = format("%s%s%s", "ab", "", "cd");
    EXPECT_EQ("abcd", three.text);
    EXPECT_EQ(0, three.general_calls);
}

TEST(FormatMessage, EverythingElseGoesThroughTheGeneralFormatter) {
    struct general_case {
        formatted result;
        const char* expected;
    };
    // Each row is formatted while the array is built, one after the other, so each records its own
    // count. Some rows begin like the string-only kind and leave it late: "%s%%" by its escaped
    // percent sign, "%s%s!" by one trailing character.
    const general_case cases[] = {
        {format("%s%%", "ab"), "ab%"},
        {format("extra argument %s", "'x'"), "extra argument 'x'"},
        {format("%s expected, found %s", "')'", "'y'"), "')' expected, found 'y'"},
        {format("%2$s then %1$s", "first", "second"), "second then first"},
        {format("%s%s!", "a", "b"), "ab!"},
        {format("%d%s", 7, "z"), "7z"},
    };
    for (const general_case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_TRUE(c.result.ok);
        EXPECT_EQ(c.expected, c.result.text);
        EXPECT_EQ(1, c.result.general_calls);
    }
}

TEST(Diagnostics, LineIsNameColonMessageAndTheSystemTextOnlyWithAnErrorNumber) {
    struct line_case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // The arguments are the driver's STATUS, ERRNUM, FORMAT and texts. The percent signs in the
    // texts must reach the output as they are, and an empty message still gives the name, the
    // colon and the newline.
    const line_case cases[] = {
        {{"0", "0", "extra argument %s", "'100%s%n'"}, "drv: extra argument '100%s%n'\n"},
        {{"0", "0", "%s", "%d%%"}, "drv: %d%%\n"},
        {{"0", "0", ""}, "drv: \n"},
        {{"0", "0", "%s%s", "ab", "cd"}, "drv: abcd\n"},
        {{"0", std::to_string(ENOENT), "cannot read %s", "'f'"},
         std::string("drv: cannot read 'f': ") + std::strerror(ENOENT) + "\n"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> arguments{"report"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = run_driver(arguments);
        EXPECT_EQ(0, result.exit_status);
        // With status 0 report_error returns to the driver, so the second line is printed too.
        EXPECT_EQ("before\nreturned\n", result.out);
        EXPECT_EQ(c.err, result.err);
    }
}

TEST(Diagnostics, NonZeroStatusExitsAfterFlushingStandardOutput) {
    // With status 3 the process ends inside report_error, so "returned" is never printed.
    const auto result = run_driver({"report", "3", "0", "missing argument after %s", "'-a'"});
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(3, result.exit_status);
    EXPECT_EQ("before\n", result.out);
    EXPECT_EQ("drv: missing argument after '-a'\n", result.err);

    // On one shared pipe the order shows: standard output is flushed before the line.
    const auto shared = run_driver({"report", "3", "0", "%s", "line"}, [] { dup2(2, 1); });
    // dup2 makes the child's standard output the same pipe as its standard error, so both arrive
    // in `err` in the order written. Unflushed, "before" would stay in the buffer until exit and
    // follow the diagnostic.
    EXPECT_EQ("before\ndrv: line\n", shared.err);
}

TEST(Diagnostics, MessageTooLongToFormatAborts) {
    // Two texts of 1100 MiB make 2,306,867,200 bytes, more than the 2,147,483,647 an int can
    // return as a length; one alone would still fit.
    const auto result = run_driver({"overflow"});
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(SIGABRT, result.signal);
    EXPECT_EQ(
        std::string("drv: unable to display error message: ") + std::strerror(EOVERFLOW) + "\n",
        result.err);
    // The abort skips the exit handlers, so buffered output is lost.
    EXPECT_EQ("", result.out);
}

TEST(Diagnostics, MalformedFormatAborts) {
    // A translated format with a lone percent sign at its end cannot be formatted.
    const auto result = run_driver({"report", "0", "0", "extra argument %s %", "'x'"});
    // The requested status is 0, yet the process does not go on: a message that cannot be
    // formatted ends it whatever the status says.
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(SIGABRT, result.signal);
    EXPECT_EQ(std::string("drv: unable to display error message: ") + std::strerror(EINVAL) + "\n",
              result.err);
    // error() flushed it before the line; the abort then skips the exit handlers.
    EXPECT_EQ("before\n", result.out);
}

TEST(Diagnostics, FormattingOutOfMemoryEndsInMemoryExhausted) {
    if (testing_support::sanitized_build)
        GTEST_SKIP() << "address-space limits do not work under the sanitizers";
    // The driver allocates a 64 MiB text and then limits its address space to what it uses plus 32
    // MiB, so the formatted copy cannot be allocated.
    const auto result = run_driver({"format-memory", "64"});
    EXPECT_FALSE(result.signalled);
    // This is the driver's exit_failure_status. Running out of memory is an ordinary exit, unlike
    // the two formatting failures above, which abort.
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ("drv: memory exhausted\n", result.err);
    EXPECT_EQ("", result.out);
}

TEST(Diagnostics, SupportMessagesComeFromTheCatalogueAndKeepTheErrorNumber) {
    // A real locale has to be built because gettext ignores LANGUAGE while the locale is "C".
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    testing_support::temp_dir catalogues;
    testing_support::compile_catalogue(R"(msgid "write error"
msgstr "Schreibfehler"

msgid "memory exhausted"
msgstr "Speicher erschoepft"

msgid "unable to display error message"
msgstr "Fehlermeldung nicht darstellbar"
)",
                                       catalogues / "xx/LC_MESSAGES/brindle.mo");
    // `sanitizer_safe` is false for a case that depends on an address-space limit. An empty
    // `in_child` leaves the child without extra preparation.
    struct translated_case {
        std::vector<std::string> arguments;
        std::function<void()> in_child;
        bool sanitizer_safe;
        std::string err;
    };
    // A language the system has no catalogue for, so that its own error texts stay English.
    const translated_case cases[] = {
        // Opening the catalogue must not disturb the error number of the lost write.
        {{"write", "lost"},
         [] { testing_support::redirect_to_dev_full(1); },
         true,
         std::string("drv: Schreibfehler: ") + std::strerror(ENOSPC) + "\n"},
        {{"overflow"},
         {},
         true,
         std::string("drv: Fehlermeldung nicht darstellbar: ") + std::strerror(EOVERFLOW) + "\n"},
        {{"allocate", std::to_string(std::size_t{1} << 30)},
         [] { testing_support::limit_address_space(std::size_t{256} << 20); },
         false,
         "drv: Speicher erschoepft\n"},
    };
    for (const translated_case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        if (testing_support::sanitized_build && !c.sanitizer_safe)
            continue;
        // LC_ALL selects the locale built above, while LANGUAGE sends the message lookup to the
        // "xx" directory. The allocate case asks for 1 GiB under a limit of 256 MiB.
        const auto result = run_driver(
            c.arguments, c.in_child, "drv",
            {"LC_ALL=de_DE.UTF-8", "LANGUAGE=xx", "LOCPATH=" + testing_support::locale_path(),
             "CATALOGUE_DIR=" + catalogues.path});
        EXPECT_EQ(c.err, result.err);
    }
}

}  // namespace
