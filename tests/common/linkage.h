#pragma once
// What a built program needs from the dynamic linker at run time.

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The NEEDED entries of an executable, read with readelf; fails the test when it cannot.
std::vector<std::string> needed_libraries(const std::string& program);

// libc itself or its dynamic loader, which every dynamically linked program needs.
bool is_part_of_libc(std::string_view library);

}  // namespace testing_support
