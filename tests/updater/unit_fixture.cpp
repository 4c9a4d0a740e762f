// SPDX-License-Identifier: MIT
#include "unit_fixture.h"

#include <clocale>
#include <cstdlib>

#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "run/run_end_message.h"
#include "steps/list_file.h"
#include "steps/list_target.h"

namespace updater_testing {

// Points the run state and the process environment at the temporary home before each test and
// frees the iconv handle after it. read_list and write_list settle the target anew at every call,
// so a link changed in between counts.
void unit_test::close_converter() {
    auto& converter = run.name_converter;
    if (converter)
        iconv_close(*converter);
    // Without this a second call would close the same handle again.
    converter.reset();
}

void unit_test::SetUp() {
    run.home = home;
    testing_support::make_directories(home);
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", system_config.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    std::setlocale(LC_ALL, "C");
}

void unit_test::read_list() {
    updater::list_target target;
    ASSERT_FALSE(updater::settle_list_target(run, target));
    ASSERT_FALSE(updater::read_list_of(run, target));
}

bool unit_test::write_list() {
    updater::list_target target;
    if (updater::settle_list_target(run, target))
        return false;
    // Said as the run says it.
    if (updater::step_result failure =
            updater::write_list_file(run.current_assignments, target.written(), target.lock)) {
        updater::say_run_end(*failure);
        return false;
    }
    return true;
}

}  // namespace updater_testing
