/*
 * Runs readelf on a program to collect the names of the shared libraries it asks for, and
 * recognises libc and its loader by the start of such a name.
 */
#include "common/linkage.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/process.h"

namespace testing_support {

std::vector<std::string> needed_libraries(const std::string& program) {
    run_request request;
    request.program = "/usr/bin/readelf";
    request.arguments = {"-d", program};
    request.environment = minimal_environment();
    const run_result result = run(request);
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
        // For [libm.so.6] this skips the opening bracket and takes close - open - 1 = 9
        // characters, giving libm.so.6.
        needed.push_back(line.substr(open + 1, close - open - 1));
    }
    return needed;
}

bool is_part_of_libc(std::string_view library) {
    return library.starts_with("libc.so.") || library.starts_with("ld-linux");
}

}  // namespace testing_support
