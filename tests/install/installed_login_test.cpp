// A new account logging in on the installed system, in a German and a Japanese locale, with
// the installed system defaults and catalogues; test's diagnostics in the installed languages.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/locales.h"
#include "common/sandbox.h"
#include "installed_system.h"
#include "list_file.h"

namespace {

using namespace installed_testing;

struct login_case {
    const char* locale;
    const char* source;  // the localedef input
    const char* language;
    std::vector<std::string> names;  // in the order of the system defaults
};

const std::vector<std::string> keys = {"DESKTOP",   "DOWNLOAD", "TEMPLATES", "PUBLICSHARE",
                                       "DOCUMENTS", "MUSIC",    "PICTURES",  "VIDEOS"};

const std::vector<login_case> login_cases = {
    {"de_DE.UTF-8",
     "de_DE",
     "de_DE",
     {"Schreibtisch", "Downloads", "Vorlagen", "Öffentlich", "Dokumente", "Musik", "Bilder",
      "Videos"}},
    {"ja_JP.UTF-8",
     "ja_JP",
     "ja_JP",
     {"デスクトップ", "ダウンロード", "テンプレート", "公開", "ドキュメント", "音楽", "画像",
      "ビデオ"}},
};

struct modification {
    struct timespec time;
    ino_t inode;
    bool operator==(const modification& other) const {
        return time.tv_sec == other.time.tv_sec && time.tv_nsec == other.time.tv_nsec &&
               inode == other.inode;
    }
};

modification modification_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return {status.st_mtim, status.st_ino};
}

class InstalledLogin : public testing::TestWithParam<login_case> {};

TEST_P(InstalledLogin, FreshAccountGetsTranslatedDirectoriesAndASecondLoginChangesNothing) {
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const login_case& c = GetParam();
    testing_support::build_locale(c.locale, c.source, "UTF-8");
    installed_account account(c.locale);
    const std::string updater = bin_dir + "/xdg-homeplaces-update";

    auto first = account.run_installed(updater, {});
    if (first.exit_status == no_namespace_status)
        GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(first.exit_status, 0) << first.err;
    EXPECT_EQ(first.out + first.err, "");

    std::string expected_list(updater::list_file_header);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        expected_list += "XDG_" + keys[i] + "_DIR=\"$HOME/" + c.names[i] + "\"\n";
        EXPECT_TRUE(testing_support::is_directory(account.home + "/" + c.names[i])) << c.names[i];
    }
    EXPECT_EQ(testing_support::read_file(account.list_path()), expected_list);
    EXPECT_EQ(testing_support::read_file(account.config("homeplaces.locale")), c.language);

    auto entries = updater_testing::directory_entries(account.home);
    auto list_before = modification_of(account.list_path());
    auto second = account.run_installed(updater, {});
    ASSERT_EQ(second.exit_status, 0) << second.err;
    EXPECT_EQ(second.out + second.err, "");
    EXPECT_EQ(modification_of(account.list_path()), list_before);
    EXPECT_EQ(updater_testing::directory_entries(account.home), entries);
}

TEST_P(InstalledLogin, DirectoryQueryPrintsTheTranslatedPathOrTheHome) {
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const login_case& c = GetParam();
    testing_support::build_locale(c.locale, c.source, "UTF-8");
    installed_account account(c.locale);
    auto login = account.run_installed(bin_dir + "/xdg-homeplaces-update", {});
    if (login.exit_status == no_namespace_status)
        GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(login.exit_status, 0) << login.err;

    const std::string query = bin_dir + "/xdg-homeplaces-dir";
    auto desktop = account.run_installed(query, {"DESKTOP"});
    EXPECT_EQ(desktop.exit_status, 0);
    EXPECT_EQ(desktop.out, account.home + "/" + c.names[0] + "\n");
    EXPECT_EQ(desktop.err, "");
    auto unknown = account.run_installed(query, {"SCREENSHOTS"});
    EXPECT_EQ(unknown.exit_status, 0);
    EXPECT_EQ(unknown.out, account.home + "\n");
}

// No XDG_CONFIG_DIRS: the install is found under its own prefix, whatever that is, defaults
// and catalogues alike.
TEST(InstalledDefaults, ALoginWithoutConfigDirsFindsTheInstallsOwnDefaults) {
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const login_case& c = login_cases.front();
    testing_support::build_locale(c.locale, c.source, "UTF-8");
    installed_account account(c.locale);
    account.config_dirs_variable = false;
    auto login = account.run_installed(bin_dir + "/xdg-homeplaces-update", {});
    if (login.exit_status == no_namespace_status)
        GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(login.exit_status, 0) << login.err;
    EXPECT_EQ(login.out + login.err, "");
    for (const std::string& name : c.names)
        EXPECT_TRUE(testing_support::is_directory(account.home + "/" + name)) << name;
    EXPECT_EQ(testing_support::read_file(account.config("homeplaces.locale")), c.language);
}

INSTANTIATE_TEST_SUITE_P(Locales, InstalledLogin, testing::ValuesIn(login_cases),
                         [](const auto& info) { return std::string(info.param.source); });

struct diagnostic_case {
    const char* locale;
    const char* source;
    std::string program;  // as installed
    std::string argv0;
    std::vector<std::string> arguments;
    std::string line;
};

TEST(InstalledTest, DiagnosticsComeInTheLanguageOfTheLocaleWithItsQuotationMarks) {
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const std::string test = test_dir + "/test";
    const std::string bracket = test_dir + "/[";
    const std::vector<diagnostic_case> cases = {
        {"de_DE.UTF-8", "de_DE", test, "test", {"5", "-gt", "x"}, "test: ungültige Ganzzahl „x“\n"},
        {"de_DE.UTF-8",
         "de_DE",
         test,
         "test",
         {"a", "b", "c"},
         "test: „b“: zweistelliger Operator erwartet\n"},
        {"de_DE.UTF-8", "de_DE", bracket, "[", {"a", "=", "a"}, "[: fehlende „]“\n"},
        {"fr_FR.UTF-8",
         "fr_FR",
         test,
         "test",
         {"5", "-gt", "x"},
         "test: entier invalide «\u00a0x\u00a0»\n"},
        {"ja_JP.UTF-8", "ja_JP", test, "test", {"a", "b"}, "test: 「b」の後に引数がありません\n"},
    };
    for (const diagnostic_case& c : cases) {
        testing_support::build_locale(c.locale, c.source, "UTF-8");
        installed_account account(c.locale);
        auto result = account.run_installed(c.program, c.arguments, c.argv0);
        if (result.exit_status == no_namespace_status)
            GTEST_SKIP() << "no private mount namespace here";
        EXPECT_EQ(result.exit_status, 2) << c.locale;
        EXPECT_EQ(result.err, c.line) << c.locale;
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
