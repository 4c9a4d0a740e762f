// SPDX-License-Identifier: MIT
#pragma once
// Parameterised cases named by their `name` member, in test names and in listings.

#include <ostream>
#include <string>
#include <string_view>

namespace testing_support {

template <typename Case>
concept named_case = requires(const Case& c) {
    std::string_view(c.name);
};

// Found for a case type by `using testing_support::PrintTo;` in the case's namespace; shows the
// name instead of the case's bytes.
template <named_case Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P.
struct case_name {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace testing_support
