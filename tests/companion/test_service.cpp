// SPDX-License-Identifier: MIT
#include "test_service.h"

#include <gtest/gtest.h>

namespace companion_testing {

service_record parse_record(const std::string& line) {
    service_record fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

void start_test_service(test_service& service, const test_bus& bus,
                        const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{NOTIFICATION_SERVER};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    start_child(service.process, argv,
                {"PATH=/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS=" + bus.address});
    const std::optional<std::string> ready = read_line(service.process);
    ASSERT_EQ(ready.value_or("(ended)"), "ready");
}

std::optional<service_record> next_record(test_service& service, int also) {
    const std::optional<std::string> line = read_line(service.process, also);
    if (!line)
        return std::nullopt;
    return parse_record(*line);
}

std::vector<service_record> finish_service(test_service& service) {
    close_input(service.process);
    std::vector<service_record> records;
    for (const std::string& line : read_to_end(service.process))
        records.push_back(parse_record(line));
    wait_for_exit(service.process);
    return records;
}

}  // namespace companion_testing
