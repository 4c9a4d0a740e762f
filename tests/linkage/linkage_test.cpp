// SPDX-License-Identifier: MIT
// What each installed program needs from the dynamic linker: libc and the libraries it names.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/named_cases.h"
#include "common/process.h"
#include "common/sanitizers.h"

namespace {

// gtest finds it through the case type's namespace.
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

struct linkage {
    const char* name;
    const char* program;
    // Beside libc, each the start of one NEEDED entry that must be there.
    std::vector<std::string_view> libraries;
};

const linkage programs[] = {
    {"xdg_homeplaces_update", UPDATER_PROGRAM, {}},
    {"xdg_homeplaces_dir", DIR_QUERY_PROGRAM, {}},
    // The session companion talks to the session bus through sd-bus.
    {"xdg_homeplaces_ask", COMPANION_PROGRAM, {"libsystemd.so."}},
    {"test", EVALUATOR_PROGRAM, {}},
#if SCRIPTHOST_PERL_STATIC
    // libperl.a is inside; what remains is what libperl itself links against.
    {"scripthost", SCRIPTHOST_PROGRAM, {"libm.so.", "libcrypt.so."}},
#else
    {"scripthost", SCRIPTHOST_PROGRAM, {"libperl.so."}},
#endif
};

// The NEEDED entries of an executable, read with readelf.
std::vector<std::string> needed_libraries(const std::string& program) {
    testing_support::run_request request;
    request.program = "/usr/bin/readelf";
    request.arguments = {"-d", program};
    request.environment = testing_support::minimal_environment();
    const testing_support::run_result result = testing_support::run(request);
    EXPECT_EQ(result.exit_status, 0) << result.err;

    std::vector<std::string> needed;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        const auto tag = line.find("(NEEDED)");
        if (tag == std::string::npos)
            continue;
        const auto open = line.find('[', tag), close = line.find(']', tag);
        if (open == std::string::npos || close == std::string::npos) {
            ADD_FAILURE() << "unreadable readelf line: " << line;
            continue;
        }
        needed.push_back(line.substr(open + 1, close - open - 1));
    }
    return needed;
}

// libc itself or its dynamic loader, which every dynamically linked program needs.
bool is_part_of_libc(std::string_view library) {
    return library.starts_with("libc.so.") || library.starts_with("ld-linux");
}

class Linkage : public testing::TestWithParam<linkage> {};

TEST_P(Linkage, NeedsLibcAndItsNamedLibrariesOnly) {
    if (testing_support::sanitized_build)
        GTEST_SKIP() << "sanitizer runtimes are linked shared";
    const linkage& expected = GetParam();
    const std::vector<std::string> needed = needed_libraries(expected.program);
    EXPECT_EQ(std::count(needed.begin(), needed.end(), "libc.so.6"), 1);
    for (const std::string& library : needed) {
        const bool named = std::any_of(expected.libraries.begin(), expected.libraries.end(),
                                       [&](std::string_view l) { return library.starts_with(l); });
        EXPECT_TRUE(is_part_of_libc(library) || named) << library;
    }
    for (const std::string_view library : expected.libraries) {
        EXPECT_TRUE(std::any_of(needed.begin(), needed.end(), [&](const std::string& n) {
            return n.starts_with(library);
        })) << library;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Linkage, testing::ValuesIn(programs),
                         testing_support::case_name());

}  // namespace
