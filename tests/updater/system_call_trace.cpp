// SPDX-License-Identifier: MIT
#include "system_call_trace.h"

#include <regex>

#include "common/sandbox.h"

namespace updater_testing {

std::vector<traced_call> read_trace(const std::string& path) {
    static const std::regex call(R"(^(?:\d+ +)?(\w+)\((.*)\) += (-?\d+))");
    std::vector<traced_call> calls;
    std::string text = testing_support::read_file(path).value_or("");
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::smatch match;
        std::string line = text.substr(start, end - start);
        if (std::regex_search(line, match, call))
            calls.push_back({match[1], match[2], std::stol(match[3])});
        start = end + 1;
    }
    return calls;
}

}  // namespace updater_testing
