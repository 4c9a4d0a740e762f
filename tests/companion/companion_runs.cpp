// SPDX-License-Identifier: MIT
#include "companion_runs.h"

#include <sys/wait.h>

#include <optional>

namespace companion_testing {

companion_run run_companion(const updater_testing::sandbox_home& account,
                            const std::string& bus_address, test_service* service,
                            const std::string& answer,
                            const std::function<void(std::uint32_t)>& while_asked,
                            const std::vector<std::string>& wrapper) {
    std::vector<std::string> environment =
        wrapper.empty() ? account.environment() : account.traced_environment();
    if (!bus_address.empty())
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_address);
    std::vector<std::string> argv = wrapper;
    argv.emplace_back(COMPANION_PROGRAM);
    piped_child companion;
    start_child(companion, argv, environment);
    companion_run run;
    while (service != nullptr) {
        const std::optional<service_record> record = next_record(*service, companion.output);
        if (!record)
            break;
        if (record->at(0) != "notify")
            continue;
        run.shown.push_back(*record);
        if (run.shown.size() > 1)
            continue;
        const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(record->at(1)));
        if (while_asked)
            while_asked(id);
        std::string step = answer.empty() ? "closed {id} 2" : answer;
        step.replace(step.find("{id}"), 4, std::to_string(id));
        write_line(service->process, step);
    }
    read_to_end(companion);
    const int status = wait_for_exit(companion);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace companion_testing
