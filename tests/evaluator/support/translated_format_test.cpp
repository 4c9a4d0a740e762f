// SPDX-License-Identifier: MIT
// A translation is a format only where it reads what its message passes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/process.h"
#include "support/translated_format.h"

namespace {

TEST(TranslatedFormat, OnlyTranslationsThatReadTheSameArgumentsAlikeAreFormats) {
    struct directive_case {
        const char* message;
        const char* translation;
        bool same;
    };
    const directive_case cases[] = {
        {"%s expected", "%s erwartet", true},
        {"%s expected, found %s", "%2$s gefunden, %1$s erwartet", true},
        {"%s expected", "%1$s erwartet, %1$s", true},
        {"%s expected", "%-12.4s erwartet", true},
        {"missing ']'", "100 %% fehlt", true},
        {"%d %s", "%*s", true},
        {"%d", "%i", true},
        {"%lu", "%lx", true},
        {"%lld", "%qd", true},
        {"%lc %ls", "%C %S", true},
        {"%s expected", "%s %s erwartet", false},
        {"%s expected, found %s", "%s gefunden", false},
        {"%s expected", "erwartet", false},
        {"%s expected", "%n%s erwartet", false},
        {"%s expected", "%s erwartet%hhn", false},
        {"%s expected", "%1$s %3$s", false},
        {"%s expected, found %s", "%2$s gefunden, %2$s erwartet", false},
        {"%s expected", "%1$s %s", false},
        {"%s expected", "%1$s %1$d", false},
        {"%s expected", "%d erwartet", false},
        {"%s expected", "%ls erwartet", false},
        {"%s expected", "%p erwartet", false},
        {"%s expected", "%*s erwartet", false},
        {"%s expected", "%.*s erwartet", false},
        {"%s expected", "%0$s erwartet", false},
        {"%s expected", "%10$s erwartet", false},
        {"%d", "%lld", false},
        {"%u", "%d", false},
        {"%c", "%C", false},
        {"missing ']'", "fehlt %m", false},
        {"missing ']'", "fehlt %", false},
        {"missing ']'", "fehlt %l", false},
        {"missing ']'", "fehlt %k", false},
    };
    for (const directive_case& each : cases) {
        EXPECT_EQ(each.same, evaluator::same_directives(each.message, each.translation))
            << '"' << each.message << "\" -> \"" << each.translation << '"';
    }
}

// Every message of a catalogue source with its translation, as the gettext tools read them.
std::vector<std::pair<std::string, std::string>> catalogue_entries(const std::string& po) {
    testing_support::run_request request;
    request.program = "/usr/bin/msgexec";
    request.arguments = {"-i", po, "sh", "-c",
                         R"(printf '%s\0' "$MSGEXEC_MSGID"; cat; printf '\0')"};
    request.environment = testing_support::minimal_environment();
    const testing_support::run_result result = testing_support::run(request);
    EXPECT_EQ(0, result.exit_status) << result.err;
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < result.out.size();) {
        const std::size_t end = result.out.find('\0', at);
        fields.push_back(result.out.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (!fields[i].empty())
            entries.emplace_back(fields[i], fields[i + 1]);
    }
    return entries;
}

TEST(TranslatedFormat, EveryShippedTranslationIsUsedAsItIs) {
    std::size_t catalogues = 0;
    for (const auto& file : std::filesystem::directory_iterator(BRINDLE_MESSAGES_DIR)) {
        if (file.path().extension() != ".po")
            continue;
        ++catalogues;
        const auto entries = catalogue_entries(file.path());
        EXPECT_GE(entries.size(), 10U) << file.path();
        for (const auto& [message, translation] : entries) {
            EXPECT_TRUE(evaluator::same_directives(message.c_str(), translation.c_str()))
                << file.path() << ": \"" << message << "\" -> \"" << translation << '"';
        }
    }
    EXPECT_GE(catalogues, 12U);
}

}  // namespace
