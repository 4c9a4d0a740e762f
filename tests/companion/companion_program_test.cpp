// SPDX-License-Identifier: MIT
// xdg-homeplaces-ask as a session starts it: a German user's folders in a French session, a real
// session bus with the tests' notification service, a sandboxed home with real locales and the
// project's catalogues, and the updater's own runs before and after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/locales.h"
#include "common/named_cases.h"
#include "companion_runs.h"
#include "formats/list_syntax.h"
#include "sandbox_home.h"
#include "support/files_beside.h"
#include "test_bus.h"
#include "test_service.h"

namespace {

using companion_testing::companion_run;
using companion_testing::run_companion;
using companion_testing::service_record;
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)
using updater_testing::sandbox_home;

const std::string header(updater::list_file_header);

const char* const german_list =
    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n"
    "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";

// French sets a narrow space, here a no-break one, before a colon.
const char* const french_question_summary = "Des dossiers portent des noms dans une autre langue";
const char* const french_question_body =
    "Ces dossiers peuvent prendre leur nom dans votre langue, avec tout leur contenu\u00a0:\n"
    "Schreibtisch → Bureau\nMusik → Musique";
const char* const french_actions = "rename=Renommer les dossiers;keep=Garder les noms";

// A German user's first login made the folders; the session is French now, and a folder by the
// French name of the pictures' already holds something.
struct german_user : sandbox_home {
    german_user() {
        testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
        testing_support::build_locale("fr_FR.UTF-8", "fr_FR", "UTF-8");
        // Only these two are installed here: other tests build more into the shared cache.
        locales = dir / "locales";
        std::filesystem::create_directories(locales);
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
            std::filesystem::copy(testing_support::locale_path() + "/" + name, locales + "/" + name,
                                  std::filesystem::copy_options::recursive);
        program = updater_testing::uncatalogued_program;
        // The project's own catalogues, of every language it ships.
        data_dirs = CATALOGUE_BASE_DIR;
        write_defaults("DESKTOP=Desktop\nMUSIC=Music\nPICTURES=Pictures\n");
        locale = "de_DE.UTF-8";
        const testing_support::run_result first = run({});
        EXPECT_EQ(first.exit_status, 0) << first.err;
        EXPECT_EQ(testing_support::read_file(list_path()), header + german_list);
        testing_support::write_file(home + "/Schreibtisch/note", "note");
        testing_support::write_file(home + "/Musik/song", "song");
        testing_support::write_file(home + "/Bilder/photo", "photo");
        testing_support::write_file(home + "/Images/other", "other");
        locale = "fr_FR.UTF-8";
    }

    // What a French login says.
    std::string login_messages() const {
        const testing_support::run_result login = run({});
        EXPECT_EQ(login.exit_status, 0);
        return login.err;
    }
};

const char* const french_hint =
    "The folders of DESKTOP, MUSIC have names of another language; xdg-homeplaces-update "
    "--rename moves them to this language's names\n";

// What a case checks after the companion's run, and the session to start it again in.
struct session_after {
    german_user& account;
    const companion_run& run;
    const std::string& address;
    companion_testing::test_service* service;
};

// A case that shows nothing leaves the folders and the list as they were.
struct session_case {
    const char* name;
    const char* capabilities;  // of the service; none runs when null
    bool bus = true;           // whether the session has a bus at all
    const char* locale = "fr_FR.UTF-8";
    const char* answer = "";
    std::size_t shown = 0;  // notifications
    std::function<void(const session_after&)> then = {};
};

struct CompanionSession : ::testing::TestWithParam<session_case> {
    companion_testing::test_bus bus;

    void SetUp() override {
        if (companion_testing::dbus_daemon_program().empty())
            GTEST_SKIP() << "dbus-daemon is not installed, so there is no session bus to test on";
        ASSERT_NO_FATAL_FAILURE(companion_testing::start_test_bus(bus));
    }
    void TearDown() override { companion_testing::stop_test_bus(bus); }
};

void expect_question(const companion_run& run) {
    ASSERT_FALSE(run.shown.empty());
    const service_record& question = run.shown.front();
    EXPECT_EQ(question.at(2), "xdg-homeplaces-ask");
    EXPECT_EQ(question.at(5), french_question_summary);
    EXPECT_EQ(question.at(6), french_question_body);
    EXPECT_EQ(question.at(7), french_actions);
}

void expect_german_folders_kept(const german_user& account) {
    EXPECT_EQ(testing_support::read_file(account.list_path()), header + german_list);
    EXPECT_EQ(updater_testing::directory_entries(account.home),
              (std::vector<std::string>{".config", "Bilder", "Images", "Musik", "Schreibtisch"}));
}

const char* const renamed_list =
    "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_MUSIC_DIR=\"$HOME/Musique\"\n"
    "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";

const session_case session_cases[] = {
    {"RenameMovesTheFoldersAsRenameDoesAndSaysWhatStayed", "actions,body", true, "fr_FR.UTF-8",
     "action {id} rename", 2,
     [](const session_after& after) {
         german_user& account = after.account;
         ASSERT_EQ(after.run.shown.size(), 2U);
         const service_record& result = after.run.shown[1];
         EXPECT_EQ(result.at(5), "Un dossier n'a pas été renommé");
         EXPECT_EQ(
             result.at(6),
             "Renommés\u00a0:\nSchreibtisch → Bureau\nMusik → Musique\nNon renommés\u00a0:\n"
             "Bilder → Images\u00a0: un dossier portant le nouveau nom existe et n'est pas vide");
         EXPECT_EQ(result.at(7), "") << "the result offers no actions";
         EXPECT_EQ(testing_support::read_file(account.list_path()), header + renamed_list);
         EXPECT_EQ(testing_support::read_file(account.home + "/Bureau/note"), "note");
         EXPECT_EQ(testing_support::read_file(account.home + "/Musique/song"), "song");
         EXPECT_EQ(testing_support::read_file(account.home + "/Bilder/photo"), "photo");
         EXPECT_EQ(testing_support::read_file(account.config("homeplaces.locale")), "fr_FR");
         EXPECT_FALSE(testing_support::exists(account.config("homeplaces.renames")));
         // Just what --rename leaves in a twin account.
         german_user twin;
         const testing_support::run_result renamed = twin.run({"--rename"});
         EXPECT_EQ(renamed.exit_status, 1);
         EXPECT_EQ(testing_support::read_file(twin.list_path()),
                   testing_support::read_file(account.list_path()));
         EXPECT_EQ(updater_testing::directory_entries(twin.home),
                   updater_testing::directory_entries(account.home));
         EXPECT_EQ(updater_testing::entries_but_locks(twin.config("")),
                   updater_testing::entries_but_locks(account.config("")));
     }},
    {"KeepRecordsTheAnswerAndNothingAsksAgain", "actions,body", true, "fr_FR.UTF-8",
     "action {id} keep", 1,
     [](const session_after& after) {
         auto& [account, run, address, service] = after;
         expect_german_folders_kept(account);
         EXPECT_EQ(testing_support::read_file(account.config("homeplaces.locale")), "fr_FR");
         EXPECT_EQ(account.login_messages(), "");
         EXPECT_TRUE(run_companion(account, address, service, "").shown.empty());
         // With LANGUAGE as a session sets it, naming other languages too.
         account.extra_environment = {"LANGUAGE=fr_FR:fr:en"};
         EXPECT_EQ(account.login_messages(), french_hint);
         const companion_run asked = run_companion(account, address, service, "action {id} keep");
         EXPECT_EQ(asked.shown.size(), 1U);
         EXPECT_EQ(account.login_messages(), "");
         EXPECT_TRUE(run_companion(account, address, service, "").shown.empty());
         // Changing the language again asks again; --rename from a terminal still renames.
         account.extra_environment.clear();
         EXPECT_EQ(account.login_messages(), french_hint);
         const testing_support::run_result renamed = account.run({"--rename"});
         EXPECT_EQ(renamed.exit_status, 1) << renamed.err;
         EXPECT_EQ(testing_support::read_file(account.list_path()), header + renamed_list);
     }},
    {"ClosedUnansweredAsksAgainAtTheNextStart", "actions,body", true, "fr_FR.UTF-8",
     "closed {id} 2", 1,
     [](const session_after& after) {
         auto& [account, run, address, service] = after;
         expect_german_folders_kept(account);
         EXPECT_EQ(testing_support::read_file(account.config("homeplaces.locale")), "de_DE");
         EXPECT_EQ(account.login_messages(), french_hint);
         const companion_run again = run_companion(account, address, service, "closed {id} 2");
         EXPECT_EQ(again.shown.size(), 1U);
         expect_question(again);
     }},
    {"SessionLocaleNotInstalledAsksNothing", "actions,body", true, "it_IT.UTF-8", "", 0},
    {"NoOwnerOfTheServiceShowsNothing", nullptr, true, "fr_FR.UTF-8", "", 0},
    {"NoActionsShowsNothing", "body,body-markup", true, "fr_FR.UTF-8", "", 0},
    {"NoSessionBusShowsNothing", nullptr, false, "fr_FR.UTF-8", "", 0},
};

TEST_P(CompanionSession, AsksOnceInTheSessionsLanguageAndDoesAsAnswered) {
    const session_case& c = GetParam();
    german_user account;
    account.locale = c.locale;
    companion_testing::test_service service;
    if (c.capabilities != nullptr) {
        ASSERT_NO_FATAL_FAILURE(companion_testing::start_test_service(
            service, bus, {std::string("--capabilities=") + c.capabilities}));
    }
    companion_testing::test_service* running = c.capabilities != nullptr ? &service : nullptr;
    const std::string address = c.bus ? bus.address : "";

    const companion_run run = run_companion(account, address, running, c.answer);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.shown.size(), c.shown);
    if (c.shown > 0)
        expect_question(run);
    if (c.shown == 0)
        expect_german_folders_kept(account);
    if (c.then)
        c.then(session_after{account, run, address, running});
    EXPECT_FALSE(companion_testing::service_was_started(bus))
        << "the companion had the bus start the notification service";
}

INSTANTIATE_TEST_SUITE_P(Cases, CompanionSession, ::testing::ValuesIn(session_cases),
                         testing_support::case_name{});

// While the question is open, the companion holds no lock: the list's lock can be taken and a
// second start of the session shows nothing; once answered, it renames under the lock itself.
TEST_F(CompanionSession, WhileAskingItHoldsNoLockAndASecondStartShowsNothing) {
    german_user account;
    companion_testing::test_service service;
    ASSERT_NO_FATAL_FAILURE(
        companion_testing::start_test_service(service, bus, {"--capabilities=actions,body"}));
    const companion_run run =
        run_companion(account, bus.address, &service, "action {id} rename", [&](std::uint32_t) {
            const std::string lock = account.config(updater::lock_name_for("homeplaces.dirs"));
            const int descriptor = open(lock.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(descriptor, 0) << lock;
            EXPECT_EQ(flock(descriptor, LOCK_EX | LOCK_NB), 0)
                << "the companion holds the list's lock while it asks";
            close(descriptor);
            const companion_run second = run_companion(account, bus.address, nullptr, "");
            EXPECT_EQ(second.status, 0);
        });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.shown.size(), 2U) << "the second start showed a notification";
    EXPECT_EQ(testing_support::read_file(account.list_path()), header + renamed_list);
    EXPECT_TRUE(companion_testing::finish_service(service).empty());
}

}  // namespace
