// SPDX-License-Identifier: MIT
// What an install into a DESTDIR holds, and that its programs run from there.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/sandbox.h"
#include "installed_system.h"

namespace {

using namespace installed_testing;

// These tests inspect a staged install: first that programs, configuration, manual pages and
// message catalogues exist at their staged paths, then that the defaults file has the expected
// content, and last that the programs run. The helper here accepts only a regular file that others
// may execute, so a directory or a program limited to its owner does not pass; stat follows
// symbolic links. Running the programs needs a private mount namespace, and that test is skipped
// where none can be had, while the file checks still apply.
bool is_executable_file(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & S_IXOTH) != 0;
}

TEST(InstalledFiles, ProgramsAreInPlace) {
    for (const std::string& program :
         {bin_dir + "/xdg-homeplaces-update", bin_dir + "/xdg-homeplaces-dir",
          bin_dir + "/xdg-homeplaces-ask", bin_dir + "/scripthost", test_dir + "/test",
          test_dir + "/["}) {
        EXPECT_TRUE(is_executable_file(staged(program))) << program;
    }
    // [ is the same program, not a second copy of it.
    char target[16] = {};
    EXPECT_EQ(readlink(staged(test_dir + "/[").c_str(), target, sizeof target - 1), 4);
    EXPECT_STREQ(target, "test");
}

TEST(InstalledFiles, SystemFilesManualPagesAndCopyrightAreInPlace) {
    std::vector<std::string> files = {
        xdg_config_dir + "/homeplaces.defaults",
        xdg_config_dir + "/homeplaces.conf",
        xdg_config_dir + "/autostart/xdg-homeplaces-update.desktop",
        xdg_config_dir + "/autostart/xdg-homeplaces-ask.desktop",
        doc_dir + "/LICENSE",
        user_unit_dir + "/xdg-homeplaces-update.service",
        user_unit_dir + "/xdg-homeplaces-ask.service",
        completions_dir + "/xdg-homeplaces-update",
        completions_dir + "/xdg-homeplaces-dir",
        man_dir + "/man1/test." + test_man_section,
        man_dir + "/man1/[." + test_man_section,
    };
    for (const char* page : {"xdg-homeplaces-update.1", "xdg-homeplaces-dir.1",
                             "xdg-homeplaces-ask.1", "scripthost.1"})
        files.push_back(man_dir + "/man1/" + page);
    for (const char* page : {"homeplaces.dirs.5", "homeplaces.defaults.5", "homeplaces.conf.5"})
        files.push_back(man_dir + "/man5/" + page);
    for (const std::string& file : files)
        EXPECT_TRUE(testing_support::exists(staged(file))) << file;
}

TEST(InstalledFiles, CataloguesOfEveryRequiredLanguageAreInPlace) {
    auto catalogue = [](const std::string& language, const std::string& domain) {
        return staged(catalogue_dir + "/" + language + "/LC_MESSAGES/" + domain + ".mo");
    };
    for (const char* language :
         {"ar",       "bg", "ca", "cs", "da", "de",    "el",    "es",   "et", "eu", "fa",
          "fi",       "fr", "gl", "he", "hr", "hu",    "id",    "it",   "ja", "ko", "lt",
          "lv",       "nb", "nl", "pl", "pt", "pt_BR", "ro",    "ru",   "sk", "sl", "sr",
          "sr@latin", "sv", "th", "tr", "uk", "vi",    "zh_CN", "zh_TW"})
        EXPECT_TRUE(testing_support::exists(catalogue(language, "xdg-homeplaces"))) << language;
    for (const char* language :
         {"de", "es", "fr", "it", "ja", "ko", "nl", "pl", "pt_BR", "ru", "uk", "zh_CN"})
        EXPECT_TRUE(testing_support::exists(catalogue(language, "brindle"))) << language;
}

TEST(InstalledFiles, SystemDefaultsNameTheEightDirectoriesInOrder) {
    auto defaults = testing_support::read_file(staged(xdg_config_dir + "/homeplaces.defaults"));
    // The loop below dereferences the result, so an unreadable file has to end the test here.
    ASSERT_TRUE(defaults);
    std::string lines;
    for (std::size_t start = 0; start < defaults->size();) {
        std::size_t end = defaults->find('\n', start);
        // On a last line without a newline `end` is npos, and substr cuts the oversized length
        // down to what is left.
        std::string line = defaults->substr(start, end - start);
        // Only a "#" in the first column marks a comment; an indented one would be kept and fail
        // the comparison.
        if (!line.empty() && line[0] != '#')
            lines += line + "\n";
        // Moving to the size of the text ends the loop after an unterminated last line; npos + 1
        // would wrap to 0 and start over.
        start = end == std::string::npos ? defaults->size() : end + 1;
    }
    // Comparing the joined lines fails on a missing, extra, repeated or reordered entry alike.
    EXPECT_EQ(lines,
              "DESKTOP=Desktop\nDOWNLOAD=Downloads\nTEMPLATES=Templates\nPUBLICSHARE=Public\n"
              "DOCUMENTS=Documents\nMUSIC=Music\nPICTURES=Pictures\nVIDEOS=Videos\n");
}

TEST(InstalledFiles, ProgramsRunFromTheStage) {
    SKIP_UNLESS_MOUNTS_ALLOWED();
    installed_account account("C");
    struct run_case {
        std::string program;
        std::vector<std::string> arguments;
        std::string argv0;
        int status;
    };
    const std::vector<run_case> cases = {
        {bin_dir + "/xdg-homeplaces-update", {"--help"}, "", 0},
        {bin_dir + "/xdg-homeplaces-update", {"--version"}, "", 0},
        {bin_dir + "/xdg-homeplaces-dir", {"--version"}, "", 0},
        {bin_dir + "/xdg-homeplaces-dir", {}, "", 2},
        {bin_dir + "/scripthost", {"-e", "exit 7"}, "", 7},
        {test_dir + "/test", {"abc", "=", "abc"}, "test", 0},
        {test_dir + "/test", {}, "test", 1},
        {test_dir + "/[", {"a", "=", "a", "]"}, "[", 0},
        {test_dir + "/[", {"a", "=", "b", "]"}, "[", 1},
    };
    for (const run_case& c : cases) {
        auto result = account.run_installed(c.program, c.arguments, c.argv0);
        if (result.exit_status == no_namespace_status)
            GTEST_SKIP() << no_namespace_reason;
        EXPECT_EQ(result.exit_status, c.status) << c.program << "\n" << result.err;
    }
}

}  // namespace
