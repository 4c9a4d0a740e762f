// SPDX-License-Identifier: MIT
#include "updater_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "property_check.h"
#include "scratch_directory.h"
#include "steps/defaults_file.h"
#include "steps/list_file.h"
#include "steps/list_target.h"
#include "steps/run_state.h"
#include "steps/settings_file.h"

namespace fuzzing {

namespace {

updater::run_state fresh_run() {
    updater::run_state run;
    run.home = scratch_directory();
    return run;
}

}  // namespace

std::string configuration_file(std::string_view name) {
    return scratch_directory() + "/" + std::string(name);
}

updater::assignment_list read_list() {
    updater::run_state run = fresh_run();
    updater::list_target target;
    require(!updater::settle_list_target(run, target) && !updater::read_list_of(run, target),
            "the scratch list is read");
    return run.current_assignments;
}

std::optional<updater::dir_assignment> parse_list_line(std::string_view line) {
    return updater::parse_list_line(line);
}

bool write_list(const updater::assignment_list& assignments) {
    updater::run_state run = fresh_run();
    updater::list_target target;
    return !updater::settle_list_target(run, target) &&
           !updater::write_list_file(assignments, target.written(), target.lock);
}

updater::assignment_list read_defaults() {
    updater::run_state run = fresh_run();
    // Each name refused is a line on standard error; millions of runs need not show them.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    require(saved >= 0 && null >= 0 && dup2(null, STDERR_FILENO) >= 0, "stderr is set aside");
    close(null);
    // A missing or unreadable copy leaves the defaults empty.
    static_cast<void>(updater::read_defaults_file(run));
    std::fflush(stderr);
    require(dup2(saved, STDERR_FILENO) >= 0, "stderr comes back");
    close(saved);
    return run.default_assignments;
}

std::optional<updater::dir_assignment> parse_defaults_line(std::string_view line) {
    return updater::parse_defaults_line(line);
}

settings read_settings() {
    updater::run_state run = fresh_run();
    updater::read_settings(run);
    return {run.settings_enabled, run.encoding_name};
}

settings apply_settings_line(const settings& before, std::string_view line) {
    updater::run_state run = fresh_run();
    // The run starts from the earlier settings, so a line that changes nothing hands them back
    // unchanged.
    run.settings_enabled = before.enabled;
    run.encoding_name = before.encoding;
    updater::apply_settings_line(run, line);
    return {run.settings_enabled, run.encoding_name};
}

std::vector<std::string_view> file_lines(std::string_view content, nul_bytes nul) {
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        const std::size_t newline = content.find('\n');
        const std::string_view line = content.substr(0, newline);
        lines.push_back(nul == nul_bytes::are_kept ? line : line.substr(0, line.find('\0')));
        content.remove_prefix(newline == std::string_view::npos ? content.size() : newline + 1);
    }
    return lines;
}

}  // namespace fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using fuzzing::scratch_directory;
    // This first use also makes the directory, before any input runs.
    setenv("HOME", scratch_directory().c_str(), 1);
    setenv("XDG_CONFIG_HOME", scratch_directory().c_str(), 1);
    // Set but empty: no system configuration directory at all.
    setenv("XDG_CONFIG_DIRS", "", 1);
    return 0;
}
