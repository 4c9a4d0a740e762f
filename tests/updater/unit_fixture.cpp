#include "unit_fixture.h"

#include <clocale>
#include <cstdlib>

#include "run_state.h"

namespace updater_testing {

void unit_test::close_converter() {
    auto& converter = updater::state().name_converter;
    if (converter)
        iconv_close(*converter);
    converter.reset();
}

void unit_test::SetUp() {
    close_converter();
    updater::state() = updater::run_state{};
    updater::state().home_dir = home;
    testing_support::make_directories(home);
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", system_config.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    std::setlocale(LC_ALL, "C");
}

}  // namespace updater_testing
