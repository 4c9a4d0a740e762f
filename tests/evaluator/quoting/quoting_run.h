// SPDX-License-Identifier: MIT
#pragma once
// Runs the quoting driver in a chosen locale, alias directory and message catalogue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/locales.h"
#include "common/process.h"

namespace quoting_tests {

// Marks of a UTF-8 locale without a catalogue.
inline const std::string left_quote = "\xE2\x80\x98";
inline const std::string right_quote = "\xE2\x80\x99";

struct quoting_setup {
    std::string locale = "C";
    // A directory that cannot exist, so that no alias file of the machine takes part.
    std::string alias_directory = "/nonexistent/charset-alias";
    std::string catalogue = "-";
    std::string working_directory;
};

inline quoting_setup in_locale(const std::string& locale) {
    quoting_setup setup;
    setup.locale = locale;
    return setup;
}

inline quoting_setup with_aliases(const std::string& directory) {
    quoting_setup setup;
    setup.alias_directory = directory;
    return setup;
}

inline testing_support::run_result run_quoting(const quoting_setup& setup,
                                               const std::vector<std::string>& arguments) {
    testing_support::run_request request;
    request.program = QUOTING_DRIVER;
    request.arguments = {setup.catalogue};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.environment = testing_support::minimal_environment(
        {"LC_ALL=" + setup.locale, "LOCPATH=" + testing_support::locale_path(),
         "CHARSETALIASDIR=" + setup.alias_directory});
    request.working_directory = setup.working_directory;
    return testing_support::run(request);
}

// The quoted forms of `operands`, each checked against the length printed beside it.
inline std::vector<std::string> quote_all(const quoting_setup& setup,
                                          const std::vector<std::string>& operands) {
    std::vector<std::string> arguments{"quote"};
    arguments.insert(arguments.end(), operands.begin(), operands.end());
    const auto result = run_quoting(setup, arguments);
    EXPECT_EQ(0, result.exit_status);
    EXPECT_EQ("", result.err);
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (at < result.out.size()) {
        const std::size_t colon = result.out.find(':', at);
        const std::size_t length = std::stoul(result.out.substr(at, colon - at));
        texts.push_back(result.out.substr(colon + 1, length));
        at = colon + 1 + length;
        EXPECT_EQ('\n', result.out[at]) << "printed length does not match the text";
        ++at;
    }
    return texts;
}

inline std::string charset_name(const quoting_setup& setup) {
    const auto result = run_quoting(setup, {"charset"});
    EXPECT_EQ(0, result.exit_status);
    return result.out;
}

}  // namespace quoting_tests
