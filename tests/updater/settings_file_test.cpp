// SPDX-License-Identifier: MIT
// The settings lines and the order in which the copies of homeplaces.conf are read.
#include <langinfo.h>

#include <cstdlib>
#include <optional>

#include "steps/run_state.h"
#include "steps/settings_file.h"
#include "unit_fixture.h"

namespace {

using updater_testing::unit_test;
using SettingsFile = unit_test;

// Feeds single lines to updater::apply_settings_line and whole files to updater::read_settings,
// then checks the two fields of the run state that they set, settings_enabled and encoding_name.
// The line tests put a known value into the field before each call, so that a line which sets
// nothing can be told from one which sets a value. The file tests lean on the fixture, whose SetUp
// points the search variables at temporary directories.
TEST_F(SettingsFile, EnabledLines) {
    // nullopt: the line sets nothing.
    struct row {
        const char* line;
        // Only the start of the value counts, after any blanks: 1, true or True switches on, so
        // "10" and "truer" do too, while "TRUE" switches off.
        std::optional<bool> enabled;
    } rows[] = {
        {"enabled=1", true},
        {"enabled=10", true},
        {"enabled=truer", true},
        {"enabled=Trueish", true},
        {"enabled=   True   ", true},
        {"\t enabled=true", true},
        {"enabled=TRUE", false},
        {"enabled=yes", false},
        {"enabled=on", false},
        {"enabled=0", false},
        {"enabled=", false},
        {"enabled = True", std::nullopt},
        {"Enabled=True", std::nullopt},
        {"   #enabled=False", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const row& r : rows) {
        // One starting value would not do: from false alone, "enabled=0" and a line that sets
        // nothing look the same.
        for (bool before : {false, true}) {
            run.settings_enabled = before;
            updater::apply_settings_line(run, r.line);
            EXPECT_EQ(run.settings_enabled, r.enabled.value_or(before))
                << r.line << " after " << before;
        }
    }
}

TEST_F(SettingsFile, EncodingLines) {
    // An absent name means UTF-8; "keep" marks a line that leaves the setting alone.
    const std::string keep = "KEEP";
    const std::string locale_charset = nl_langinfo(CODESET);
    struct row {
        const char* line;
        // An empty string is not the same as no value: "filename_encoding=" gives the former,
        // "utf8" the latter.
        std::optional<std::string> encoding;
    } rows[] = {
        {"filename_encoding=utf-8", std::nullopt},
        {"filename_encoding=utf8", std::nullopt},
        {"filename_encoding=UTF-8", std::nullopt},
        {"filename_encoding=locale", locale_charset},
        {"filename_encoding=latin1", "LATIN1"},
        {"filename_encoding=  iso-8859-15  ", "ISO-8859-15"},
        {"filename_encoding=ko\xc3\xa9", "KO\xc3\xa9"},  // only ASCII letters change
        {"filename_encoding=", ""},
        {"filename_encoding =latin1", keep},
        {"# filename_encoding=latin1", keep},
    };
    for (const row& r : rows) {
        // Without this reset, a line that sets nothing would be compared with what the row before
        // it left.
        run.encoding_name = keep;
        updater::apply_settings_line(run, r.line);
        EXPECT_EQ(run.encoding_name, r.encoding) << r.line;
    }
}

TEST_F(SettingsFile, PerUserFileHasTheLastWordThenTheFirstSystemDirectory) {
    std::string a = dir / "a", b = dir / "b";
    setenv("XDG_CONFIG_DIRS", (a + ":" + b).c_str(), 1);
    testing_support::write_file(a + "/homeplaces.conf", "filename_encoding=latin1\n");
    testing_support::write_file(b + "/homeplaces.conf",
                                "enabled=True\nfilename_encoding=koi8-r\nenabled=False\n");
    updater::read_settings(run);
    EXPECT_FALSE(run.settings_enabled);  // last line of b; a says nothing
    EXPECT_EQ(run.encoding_name, "LATIN1");

    // A per-user line far longer than any fixed buffer is still one line.
    testing_support::write_file(config_home + "/homeplaces.conf",
                                "enabled=" + std::string(2000, ' ') + "True\n");
    run = updater::run_state{};
    run.home = home;
    updater::read_settings(run);
    EXPECT_TRUE(run.settings_enabled);
    EXPECT_EQ(run.encoding_name, "LATIN1");
}

TEST_F(SettingsFile, NoSettingsFileLeavesTheDefaults) {
    updater::read_settings(run);
    EXPECT_TRUE(run.settings_enabled);
    EXPECT_FALSE(run.encoding_name);
}

}  // namespace
