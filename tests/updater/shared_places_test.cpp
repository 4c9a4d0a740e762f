// SPDX-License-Identifier: MIT
// The files a run keeps beside the list, where another user could have put them there: a
// directory that other users can write into is never used, and a journal, a lock or a list of
// another user's, or a journal that names anything but a renaming of a default's folder, is
// never acted upon.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "bounded_run.h"
#include "common/locales.h"
#include "common/privileges.h"
#include "concurrent_runs.h"
#include "formats/list_syntax.h"
#include "sandbox_home.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;
using updater_testing::directory_entries;
using updater_testing::sandbox_home;

const std::string header(updater::list_file_header);
constexpr uid_t victim = testing_support::unprivileged_id;
// Neither root nor the user the runs are made as.
constexpr uid_t other_user = 4242;

// The path of `name` in `directory`.
std::string path_in(const std::string& directory, std::string_view name) {
    return std::string(directory).append("/").append(name);
}

void own(const std::string& path, uid_t user) {
    ASSERT_EQ(0, lchown(path.c_str(), user, user)) << path;
}

struct journal_move {
    std::string name;
    std::string old_path;
    std::string new_path;
};

// A journal as --rename writes it.
std::string journal_of(const std::vector<journal_move>& moves) {
    std::string text = "xdg-homeplaces-update renames 1\n";
    for (const journal_move& move : moves) {
        for (const std::string* field : {&move.name, &move.old_path, &move.new_path})
            text.append(*field).push_back('\0');
    }
    return text;
}

// Files by their path under a directory, as they are now; a missing one is left out.
std::map<std::string, std::string> files_under(const std::string& directory,
                                               const std::vector<std::string>& paths) {
    std::map<std::string, std::string> found;
    for (const std::string& path : paths) {
        if (auto content = read_file(path_in(directory, path)))
            found[path] = *content;
    }
    return found;
}

testing_support::run_result query_unprivileged(const sandbox_home& sandbox,
                                               std::vector<std::string> arguments) {
    testing_support::run_request request;
    request.program = updater_testing::dir_query_program;
    request.arguments = std::move(arguments);
    request.in_child = testing_support::become_unprivileged_user;
    return sandbox.run_request(request);
}

TEST(SharedPlaces, WhereOtherUsersCanWriteNothingIsReadLockedOrChanged) {
    SKIP_UNLESS_ROOT("to run as a user and plant files as another");
    // Where the user's list or configuration directory is a directory that everyone may write
    // into, as /tmp is: what another user put there, a journal and a held lock, must not count.
    struct placement {
        const char* what;
        bool config_home_is_shared;  // else the list is a link of the user's into it
        bool config_missing;         // the configuration directory would be made there
    };
    const placement placements[] = {
        {"the list a link of the user's into it", false, false},
        {"the configuration directory is it", true, false},
        {"the configuration directory to be made in it", true, true},
    };
    struct run_kind {
        const char* what;
        bool query;
        std::vector<std::string> arguments;
    };
    const std::vector<run_kind> runs = {
        {"a login", false, {}},
        {"a --set", false, {"--set", "DESKTOP", "/d"}},
        {"a --rename", false, {"--rename"}},
        {"a preview", false, {"--dummy-output", "/dev/null"}},
        {"xdg-homeplaces-dir NAME", true, {"DESKTOP"}},
        {"xdg-homeplaces-dir --all", true, {"--all"}},
    };
    for (const placement& p : placements) {
        SCOPED_TRACE(p.what);
        sandbox_home sandbox;
        sandbox.write_defaults("DESKTOP=Desktop\n");
        const std::string shared = sandbox.dir / "shared";
        testing_support::make_directories(shared, 01777);
        const std::string config = p.config_missing ? shared + "/config" : shared;
        write_file(sandbox.home + "/private/secret", "the user's\n", 0600);
        own(sandbox.home + "/private/secret", victim);
        own(sandbox.home + "/private", victim);
        chmod(sandbox.home.c_str(), 0700);
        own(sandbox.home, victim);
        if (p.config_home_is_shared) {
            sandbox.extra_environment.push_back("XDG_CONFIG_HOME=" + config);
        } else {
            testing_support::make_directories(sandbox.config(""), 0700);
            own(sandbox.config(""), victim);
            ASSERT_EQ(0,
                      symlink((shared + "/homeplaces.dirs").c_str(), sandbox.list_path().c_str()));
            own(sandbox.list_path(), victim);
        }
        if (!p.config_missing) {
            write_file(shared + "/homeplaces.dirs", header + "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n",
                       0600);
            own(shared + "/homeplaces.dirs", victim);
            // The other user's: a journal that moves the private folder out to them, and a
            // lock they hold.
            write_file(shared + "/homeplaces.renames",
                       journal_of({{"DESKTOP", sandbox.home + "/private", shared + "/loot"}}),
                       0644);
            own(shared + "/homeplaces.renames", other_user);
            write_file(path_in(shared, updater_testing::lock_name), "", 0644);
            own(path_in(shared, updater_testing::lock_name), other_user);
        }
        updater_testing::held_lock their_lock(path_in(shared, updater_testing::lock_name));
        const std::vector<std::string> shared_before = directory_entries(shared);
        const auto list_before = read_file(shared + "/homeplaces.dirs");
        const std::vector<std::string> home_before = directory_entries(sandbox.home);
        for (const run_kind& run : runs) {
            SCOPED_TRACE(run.what);
            auto result = run.query ? query_unprivileged(sandbox, run.arguments)
                                    : sandbox.run_unprivileged(run.arguments);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.out, "") << "no path is printed";
            const std::string refusal = "other users can write into " + shared + "\n";
            if (run.query) {
                const std::string list =
                    p.config_home_is_shared ? config + "/homeplaces.dirs" : sandbox.list_path();
                EXPECT_EQ(result.err,
                          std::string("xdg-homeplaces-dir: Can't read ").append(list).append(": ") +
                              refusal);
            } else {
                EXPECT_EQ(result.err, "Can't use homeplaces.dirs: " + refusal);
            }
            EXPECT_EQ(directory_entries(shared), shared_before);
            EXPECT_EQ(read_file(shared + "/homeplaces.dirs"), list_before);
            EXPECT_EQ(directory_entries(sandbox.home), home_before);
            EXPECT_EQ(read_file(sandbox.home + "/private/secret"), "the user's\n");
        }
    }

    // A directory of the user's own inside such a directory is the user's, as a configuration
    // directory made with mktemp -d is.
    sandbox_home sandbox;
    const std::string shared = sandbox.dir / "shared";
    testing_support::make_directories(shared, 01777);
    const std::string mine = path_in(shared, "mine");
    testing_support::make_directories(mine, 0700);
    own(mine, victim);
    own(sandbox.home, victim);
    sandbox.extra_environment.push_back("XDG_CONFIG_HOME=" + mine);
    auto result = sandbox.run_unprivileged({"--set", "DESKTOP", "/d"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_file(path_in(mine, "homeplaces.dirs")), header + "XDG_DESKTOP_DIR=\"/d\"\n");
}

TEST(SharedPlaces, AnotherUsersLockOrListInTheUsersOwnDirectoryIsRefusedAtOnce) {
    SKIP_UNLESS_ROOT("to run as a user and plant files as another");
    // A configuration directory of the user's that others may write into, as the user chose.
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    sandbox.write_list("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    testing_support::make_directories(sandbox.home + "/Desktop");
    for (const std::string& path :
         {sandbox.home, sandbox.home + "/Desktop", sandbox.config(""), sandbox.list_path()})
        own(path, victim);
    chmod(sandbox.config("").c_str(), 0777);
    const std::string lock = sandbox.config(updater_testing::lock_name);
    write_file(lock, "", 0644);
    own(lock, other_user);
    const auto list_before = read_file(sandbox.list_path());
    {
        updater_testing::held_lock their_lock(lock);
        // A login with nothing to write takes no lock, so theirs cannot stop it.
        auto up_to_date = sandbox.run_unprivileged({});
        EXPECT_EQ(up_to_date.exit_status, 0) << up_to_date.err;
        EXPECT_EQ(up_to_date.err, "");
        // A login that must make a folder, a --set and a --rename all need the lock.
        sandbox.write_defaults("DESKTOP=Desktop\nDOWNLOAD=Downloads\n");
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{}, {"--set", "DESKTOP", "/d"}, {"--rename"}}) {
            SCOPED_TRACE(arguments.empty() ? "a login that writes" : arguments.front());
            auto result = sandbox.run_unprivileged(arguments);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.err,
                      "Can't open the lock file " + lock + ": it belongs to another user\n");
            EXPECT_EQ(read_file(sandbox.list_path()), list_before);
        }
    }

    // Nor is a list of theirs read, which would send the user's files to them.
    ASSERT_EQ(0, unlink(lock.c_str()));
    write_file(sandbox.list_path(), header + "XDG_DESKTOP_DIR=\"/theirs\"\n", 0644);
    own(sandbox.list_path(), other_user);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"DESKTOP"}, {"--all"}}) {
        SCOPED_TRACE(arguments.front());
        auto result = query_unprivileged(sandbox, arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "xdg-homeplaces-dir: Can't read " + sandbox.list_path() + ": " +
                                  sandbox.list_path() + " belongs to another user\n");
    }
}

// An account whose folders have English names, in a German session that its locale file
// records, with a German catalogue installed.
struct german_account : sandbox_home {
    german_account() {
        testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
        program = updater_testing::uncatalogued_program;
        locale = "de_DE.UTF-8";
        testing_support::compile_catalogue(
            "msgid \"Music\"\nmsgstr \"Musik\"\n\nmsgid \"Documents\"\nmsgstr \"Dokumente\"\n",
            data_dir + "/locale/de/LC_MESSAGES/xdg-homeplaces.mo");
        write_defaults("MUSIC=Music\nDOCUMENTS=Documents\n");
        write_list("XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        write_file(config("homeplaces.locale"), "de_DE");
        testing_support::make_directories(home + "/Music");
        testing_support::make_directories(home + "/Documents");
    }
    std::string journal() const { return config("homeplaces.renames"); }
};

TEST(SharedPlaces, OnlyTheUsersOwnJournalOfRenamedDefaultFoldersIsCarriedOut) {
    struct journal_case {
        const char* what;
        // Plants the journal and what it names, in the home `h`, beside `outside`.
        std::function<void(const german_account&, const std::string& outside)> plant;
        std::string err;  // after the journal's path; empty when the journal is carried out
        std::vector<std::string> files;  // under the sandbox, by their path there
        std::map<std::string, std::string> files_after;
        bool journal_left;
        bool unprivileged = false;
    };
    const std::string leaving = "Leaving ";
    const journal_case cases[] = {
        {"another user's journal of a true renaming",
         [](const german_account& s, const std::string&) {
             write_file(s.home + "/Music/song", "song");
             rmdir((s.home + "/Musik").c_str());
             write_file(s.journal(), journal_of({{"MUSIC", s.home + "/Music", s.home + "/Musik"}}));
             own(s.journal(), other_user);
         },
         ": it belongs to another user",
         {"home/Music/song", "home/Musik/song"},
         {{"home/Music/song", "song"}},
         true},
        {"a move of a folder that no default names, out of the home",
         [](const german_account& s, const std::string& outside) {
             write_file(s.home + "/private/secret", "secret");
             write_file(s.journal(),
                        journal_of({{"MUSIC", s.home + "/private", outside + "/loot"}}));
         },
         ": it names moves that are no renaming of a default's folder",
         {"home/private/secret", "loot/secret"},
         {{"home/private/secret", "secret"}},
         true},
        {"a file renamed over another",
         [](const german_account& s, const std::string&) {
             write_file(s.home + "/.bash_history", "history");
             write_file(s.home + "/Documents/thesis.tex", "thesis");
             write_file(s.journal(), journal_of({{"DOCUMENTS", s.home + "/.bash_history",
                                                  s.home + "/Documents/thesis.tex"}}));
         },
         ": it names moves that are no renaming of a default's folder",
         {"home/.bash_history", "home/Documents/thesis.tex"},
         {{"home/.bash_history", "history"}, {"home/Documents/thesis.tex", "thesis"}},
         true},
        {"a default's names, both files",
         [](const german_account& s, const std::string&) {
             s.write_list("XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n");
             testing_support::make_directories(s.home + "/Elsewhere");
             rmdir((s.home + "/Documents").c_str());
             write_file(s.home + "/Documents", "history");
             write_file(s.home + "/Dokumente", "thesis");
             write_file(s.journal(),
                        journal_of({{"DOCUMENTS", s.home + "/Documents", s.home + "/Dokumente"}}));
         },
         "",
         {"home/Documents", "home/Dokumente"},
         {{"home/Documents", "history"}, {"home/Dokumente", "thesis"}},
         false},
        {"a journal in no form this program writes",
         [](const german_account& s, const std::string&) {
             write_file(s.journal(), "MUSIC Music Musik\n");
         },
         ": it is no journal of renamed folders",
         {},
         {},
         true},
        {"a directory at the journal's name",
         [](const german_account& s, const std::string&) {
             testing_support::make_directories(s.journal());
         },
         ": it is not a regular file",
         {},
         {},
         true},
        {"the user's own journal that the user cannot read",
         [](const german_account& s, const std::string&) {
             write_file(s.home + "/Music/song", "song");
             write_file(s.journal(), journal_of({{"MUSIC", s.home + "/Music", s.home + "/Musik"}}),
                        0);
         },
         ": it cannot be read",
         {"home/Music/song", "home/Musik/song"},
         {{"home/Music/song", "song"}},
         true,
         true},
    };
    for (const journal_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unprivileged || std::string(c.what).starts_with("another user"))
            SKIP_UNLESS_ROOT("to give files away");
        german_account sandbox;
        c.plant(sandbox, sandbox.dir.path);
        if (c.unprivileged) {
            for (const std::string& path :
                 {sandbox.home, sandbox.config(""), sandbox.list_path(), sandbox.journal(),
                  sandbox.home + "/Music", sandbox.home + "/Music/song",
                  sandbox.config("homeplaces.locale")})
                own(path, victim);
        }
        const auto journal_before = read_file(sandbox.journal());
        auto result = c.unprivileged ? sandbox.run_unprivileged({}) : sandbox.run({});
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  c.err.empty() ? "" : leaving + sandbox.journal() + " as it is" + c.err + "\n");
        EXPECT_EQ(files_under(sandbox.dir.path, c.files), c.files_after);
        EXPECT_EQ(testing_support::exists(sandbox.journal()), c.journal_left);
        if (c.journal_left) {
            EXPECT_EQ(read_file(sandbox.journal()), journal_before);
            // Nor does a --rename write its own journal over the one left.
            result =
                c.unprivileged ? sandbox.run_unprivileged({"--rename"}) : sandbox.run({"--rename"});
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.err, leaving + sandbox.journal() + " as it is" + c.err +
                                      "\nCan't save homeplaces.renames; no folder was renamed\n");
            EXPECT_EQ(files_under(sandbox.dir.path, c.files), c.files_after);
            EXPECT_EQ(read_file(sandbox.journal()), journal_before);
        }
    }
}

// The record that the folders' names are the session's quiets the login's hint only when it is
// the user's own: another user's says nothing of what the user answered.
TEST(SharedPlaces, OnlyTheUsersOwnLocaleRecordQuietsTheHint) {
    SKIP_UNLESS_ROOT("to give the record away");
    german_account sandbox;
    auto result = sandbox.run({});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    own(sandbox.config("homeplaces.locale"), other_user);
    result = sandbox.run({});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err,
              "The folders of MUSIC, DOCUMENTS have names of another language; "
              "xdg-homeplaces-update --rename moves them to this language's names\n");
}

TEST(SharedPlaces, RenameWhoseLocaleFileCannotBeSavedFailsAndIsNotMadeAgain) {
    struct locale_case {
        const char* what;
        std::function<void(const german_account&)> make;
    };
    const locale_case cases[] = {
        {"a directory at its name",
         [](const german_account& s) {
             std::remove(s.config("homeplaces.locale").c_str());
             testing_support::make_directories(s.config("homeplaces.locale"));
         }},
        {"a link to a device",
         [](const german_account& s) {
             std::remove(s.config("homeplaces.locale").c_str());
             ASSERT_EQ(0, symlink("/dev/null", s.config("homeplaces.locale").c_str()));
         }},
    };
    for (const locale_case& c : cases) {
        SCOPED_TRACE(c.what);
        german_account sandbox;
        write_file(sandbox.home + "/Music/song", "song");
        testing_support::make_directories(sandbox.home + "/Documents");
        c.make(sandbox);
        auto result = sandbox.run({"--rename"});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out,
                  "Renamed MUSIC directory from Music to Musik\n"
                  "Renamed DOCUMENTS directory from Documents to Dokumente\n");
        EXPECT_EQ(result.err, "Can't save homeplaces.locale\n");
        EXPECT_EQ(
            read_file(sandbox.list_path()),
            header + "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        EXPECT_FALSE(testing_support::exists(sandbox.journal()));

        // The user takes one folder back by hand and points its entry at it: the next run
        // leaves it there.
        ASSERT_EQ(0, rename((sandbox.home + "/Musik").c_str(), (sandbox.home + "/Music").c_str()));
        result = sandbox.run({"--set", "MUSIC", sandbox.home + "/Music"});
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(read_file(sandbox.home + "/Music/song"), "song");
        EXPECT_FALSE(testing_support::exists(sandbox.home + "/Musik"));
    }
}

TEST(SharedPlaces, RenameLeavesTheFolderThatHoldsTheListOrTheConfiguration) {
    struct holding_case {
        const char* what;
        std::function<void(german_account&)> place;
        const char* reason;
    };
    const holding_case cases[] = {
        {"the list a link into the folder",
         [](german_account& s) {
             const std::string dotfiles = s.home + "/Documents/dotfiles";
             testing_support::make_directories(dotfiles);
             ASSERT_EQ(0, rename(s.list_path().c_str(), (dotfiles + "/homeplaces.dirs").c_str()));
             ASSERT_EQ(0, symlink((dotfiles + "/homeplaces.dirs").c_str(), s.list_path().c_str()));
         },
         "it holds homeplaces.dirs"},
        {"the configuration directory in the folder",
         [](german_account& s) {
             const std::string config = s.home + "/Documents/config";
             ASSERT_EQ(0, rename(s.config("").c_str(), config.c_str()));
             s.extra_environment.push_back("XDG_CONFIG_HOME=" + config);
         },
         "it holds homeplaces.dirs"},
        {"the configuration directory in the folder, the list elsewhere",
         [](german_account& s) {
             const std::string config = s.home + "/Documents/config";
             ASSERT_EQ(0, rename(s.config("").c_str(), config.c_str()));
             s.extra_environment.push_back("XDG_CONFIG_HOME=" + config);
             const std::string list = s.home + "/dotfiles/homeplaces.dirs";
             testing_support::make_directories(s.home + "/dotfiles");
             ASSERT_EQ(0, rename((config + "/homeplaces.dirs").c_str(), list.c_str()));
             ASSERT_EQ(0, symlink(list.c_str(), (config + "/homeplaces.dirs").c_str()));
         },
         "it holds the configuration directory"},
        {"the list reached through the home's parent",
         [](german_account& s) {
             const std::string dotfiles = s.home + "/Documents/dotfiles";
             testing_support::make_directories(dotfiles);
             ASSERT_EQ(0, rename(s.list_path().c_str(), (dotfiles + "/homeplaces.dirs").c_str()));
             ASSERT_EQ(0, symlink("../../home/Documents/dotfiles/homeplaces.dirs",
                                  s.list_path().c_str()));
         },
         "it holds homeplaces.dirs"},
    };
    for (const holding_case& c : cases) {
        SCOPED_TRACE(c.what);
        german_account sandbox;
        write_file(sandbox.home + "/Music/song", "song");
        write_file(sandbox.home + "/Documents/letter", "letter");
        c.place(sandbox);
        auto result = sandbox.run({"--rename"});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, "Renamed MUSIC directory from Music to Musik\n");
        EXPECT_EQ(result.err,
                  std::string("DOCUMENTS directory stays at Documents: ") + c.reason + "\n");
        EXPECT_EQ(read_file(sandbox.home + "/Documents/letter"), "letter");
        EXPECT_EQ(read_file(sandbox.home + "/Musik/song"), "song");
        // The next run finds the list where it was.
        result = sandbox.run({});
        EXPECT_EQ(result.exit_status, 0) << result.err;
        testing_support::run_request query;
        query.program = updater_testing::dir_query_program;
        query.arguments = {"MUSIC"};
        EXPECT_EQ(sandbox.run_request(query).out, sandbox.home + "/Musik\n");
    }
}

TEST(SharedPlaces, LocaleFileIsReadWhereItIsWritten) {
    // With the list a link into a folder of dotfiles, the locale file stays in the
    // configuration directory; a stale copy beside the list's target says nothing.
    german_account sandbox;
    testing_support::make_directories(sandbox.home + "/Music");
    testing_support::make_directories(sandbox.home + "/Documents");
    const std::string dotfiles = sandbox.home + "/dotfiles";
    testing_support::make_directories(dotfiles);
    ASSERT_EQ(0, rename(sandbox.list_path().c_str(), (dotfiles + "/homeplaces.dirs").c_str()));
    ASSERT_EQ(0, symlink((dotfiles + "/homeplaces.dirs").c_str(), sandbox.list_path().c_str()));
    write_file(dotfiles + "/homeplaces.locale", "de_DE");
    write_file(sandbox.config("homeplaces.locale"), "en_US");
    auto result = sandbox.run({});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err,
              "The folders of MUSIC, DOCUMENTS have names of another language; "
              "xdg-homeplaces-update --rename moves them to this language's names\n");
    // And --rename records the language where the next login reads it.
    result = sandbox.run({"--rename"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_file(sandbox.config("homeplaces.locale")), "de_DE");
    result = sandbox.run({});
    EXPECT_EQ(result.err, "");
}

}  // namespace
