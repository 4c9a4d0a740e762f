// SPDX-License-Identifier: MIT
// Files, links and directories of another user: a run never writes through them or into
// them, whenever they were planted, and never reads the list through another user's link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "bounded_run.h"
#include "common/privileges.h"
#include "concurrent_runs.h"
#include "formats/list_syntax.h"
#include "sandbox_home.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;
using updater_testing::directory_entries;
using updater_testing::run_bounded;
using updater_testing::sandbox_home;

const std::string header(updater::list_file_header);
constexpr uid_t other_user = testing_support::unprivileged_id;

void give_away(const std::string& path) {
    ASSERT_EQ(0, lchown(path.c_str(), other_user, other_user)) << path;
}

// A directory that everyone may write in, as /tmp is.
std::string shared_directory(const sandbox_home& sandbox) {
    std::string shared = sandbox.dir / "shared";
    testing_support::make_directories(shared);
    chmod(shared.c_str(), 01777);
    return shared;
}

// Reads a FIFO until its writer closes it, and lets it go when no writer ever came.
struct fifo_reader {
    explicit fifo_reader(std::string fifo_path)
        : path(std::move(fifo_path)), thread([this] {
              read = read_file(path).value_or("");
              done = true;
          }) {}
    std::string finish() {
        // The reader may not have opened its end yet: a writer's open fails until it has.
        while (!done) {
            int unblock = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (unblock >= 0) {
                close(unblock);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        thread.join();
        return read;
    }
    std::string path;
    std::string read;
    std::atomic<bool> done = false;
    std::thread thread;
};

TEST(ForeignLinks, DummyOutputThroughAnotherUsersLinkOrIntoTheirFileIsRefused) {
    SKIP_UNLESS_ROOT("to plant files as another user");
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    const std::string shared = shared_directory(sandbox);
    const std::string fifo = shared + "/fifo", thesis = sandbox.dir / "thesis.txt";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
    give_away(fifo);
    write_file(thesis, "chapter one\n", 0600);
    const struct {
        const char* what;
        std::string target;
        std::string link_to;  // the other user's link at the target; none when empty
    } cases[] = {
        {"a link to the other user's FIFO", shared + "/out.dirs", fifo},
        {"a link to a device", shared + "/out.dirs", "/dev/null"},
        {"a link to root's own file", shared + "/out.dirs", thesis},
        {"the other user's FIFO itself", fifo, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.link_to.empty()) {
            ASSERT_EQ(0, symlink(c.link_to.c_str(), c.target.c_str()));
            give_away(c.target);
        }
        fifo_reader reader(fifo);
        auto result = run_bounded(sandbox, {"--dummy-output", c.target, "--set", "DESKTOP", "/d"});
        EXPECT_EQ(reader.finish(), "") << "the list went to the other user";
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "Can't save homeplaces.dirs\n");
        EXPECT_EQ(read_file(thesis), "chapter one\n");
        EXPECT_EQ(testing_support::file_mode(thesis), 0600);
        if (!c.link_to.empty()) {
            char text[256] = {};
            EXPECT_EQ(readlink(c.target.c_str(), text, sizeof text - 1),
                      static_cast<ssize_t>(c.link_to.size()));
            EXPECT_EQ(text, c.link_to);
            unlink(c.target.c_str());
        }
    }
}

TEST(ForeignLinks, LinkPlantedAfterTheLookGivesNoPermissionsAway) {
    SKIP_UNLESS_ROOT("to plant a link as another user");
    sandbox_home sandbox;
    sandbox.write_list("XDG_OLD_DIR=\"/old\"\n");
    const std::string shared = shared_directory(sandbox);
    const std::string target = shared + "/out.dirs", bait = shared + "/bait";
    write_file(bait, "the other user's\n", 0666);
    give_away(bait);
    // Whatever a preview waits for, the link comes while it waits.
    const int lock = open((shared + "/.out.dirs.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(0, flock(lock, LOCK_EX));
    std::thread planter([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (symlink(bait.c_str(), target.c_str()) == 0)
            give_away(target);
    });
    auto result = run_bounded(sandbox, {"--dummy-output", target, "--set", "DESKTOP", "/d"});
    planter.join();
    close(lock);
    EXPECT_EQ(read_file(bait), "the other user's\n");
    struct stat status {};
    ASSERT_EQ(0, lstat(target.c_str(), &status));
    if (S_ISREG(status.st_mode)) {
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(status.st_mode & 07777, 0600U);
        EXPECT_EQ(status.st_uid, 0U);
        EXPECT_EQ(status.st_gid, 0U);
    } else {
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "Can't save homeplaces.dirs\n");
    }
}

TEST(ForeignLinks, ConfigurationHomeThatIsAnotherUsersLinkIsNotFollowed) {
    SKIP_UNLESS_ROOT("to plant a link as another user");
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    const std::string theirs = sandbox.dir / "theirs";
    write_file(theirs + "/homeplaces.dirs", header + "XDG_DOWNLOAD_DIR=\"/theirs/downloads\"\n",
               0644);
    give_away(theirs);
    give_away(theirs + "/homeplaces.dirs");
    const std::string config = sandbox.home + "/.config";
    ASSERT_EQ(0, symlink(theirs.c_str(), config.c_str()));
    give_away(config);

    testing_support::run_request query;
    query.program = updater_testing::dir_query_program;
    query.arguments = {"DOWNLOAD"};
    auto result = sandbox.run_request(query);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "xdg-homeplaces-dir: Can't read " + config +
                              "/homeplaces.dirs: " + config + " belongs to another user\n");

    for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
        SCOPED_TRACE(updater_testing::run_kind(arguments));
        result = run_bounded(sandbox, arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err,
                  "Can't save homeplaces.dirs: " + config + " belongs to another user\n");
        EXPECT_EQ(directory_entries(theirs), std::vector<std::string>{"homeplaces.dirs"});
        EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{".config"});
    }
}

TEST(ForeignDirectories, RootRunWithAUsersConfigurationHomeChangesNothingThere) {
    // As `sudo -E` leaves XDG_CONFIG_HOME: a ~/.config or a list of root's there would stop
    // every later run of the user.
    SKIP_UNLESS_ROOT("to own a home as another user");
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    const std::string users_home = sandbox.dir / "user";
    testing_support::make_directories(users_home);
    give_away(users_home);
    const std::string users_config = users_home + "/.config";
    sandbox.extra_environment.push_back("XDG_CONFIG_HOME=" + users_config);
    for (bool has_config : {false, true}) {
        if (has_config) {
            write_file(users_config + "/homeplaces.dirs", header + "XDG_MINE_DIR=\"/mine\"\n",
                       0600);
            chmod(users_config.c_str(), 0700);
            give_away(users_config);
            give_away(users_config + "/homeplaces.dirs");
        }
        const auto before = read_file(users_config + "/homeplaces.dirs");
        for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
            SCOPED_TRACE(updater_testing::run_kind(arguments) +
                         (has_config ? ", the user's ~/.config" : ", no ~/.config yet"));
            auto result = run_bounded(sandbox, arguments);
            EXPECT_EQ(result.exit_status, 1);
            // Without a ~/.config it would be made in the user's home.
            EXPECT_EQ(result.err,
                      "Can't save homeplaces.dirs: " + (has_config ? users_config : users_home) +
                          " belongs to another user\n");
            EXPECT_EQ(read_file(users_config + "/homeplaces.dirs"), before);
            EXPECT_EQ(directory_entries(users_home), has_config
                                                         ? std::vector<std::string>{".config"}
                                                         : std::vector<std::string>{});
            EXPECT_EQ(directory_entries(users_config),
                      has_config ? std::vector<std::string>{"homeplaces.dirs"}
                                 : std::vector<std::string>{});
            EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{});
        }
    }
}

TEST(ForeignLinks, LinksAndFilesOfAnotherUserAreNeverWrittenThrough) {
    SKIP_UNLESS_ROOT("to plant links as another user");
    sandbox_home sandbox;
    sandbox.write_defaults("DESKTOP=Desktop\n");
    // Root's own files, out of the user's reach.
    const std::string vault = sandbox.dir / "vault";
    testing_support::make_directories(vault, 0700);
    write_file(vault + "/secret", "root:only:line\n", 0640);
    write_file(vault + "/other", "another:root:file\n", 0640);
    // The user's configuration home, as root's run finds it through XDG_CONFIG_HOME.
    const std::string users = sandbox.dir / "users-config";
    testing_support::make_directories(users, 0700);
    const auto give_away = [](const std::string& path) {
        ASSERT_EQ(0, lchown(path.c_str(), testing_support::unprivileged_id,
                            testing_support::unprivileged_id));
    };
    give_away(users);
    sandbox.extra_environment.push_back("XDG_CONFIG_HOME=" + users);

    struct planted_case {
        const char* what;
        std::function<void()> plant;
        std::string refused;  // what the message names
    };
    const std::string list = users + "/homeplaces.dirs";
    const planted_case cases[] = {
        {"a link of the user's to root's file",
         [&] {
             ASSERT_EQ(0, symlink((vault + "/secret").c_str(), list.c_str()));
             give_away(list);
         },
         list},
        {"root's link to a link of the user's",
         [&] {
             ASSERT_EQ(0, symlink((vault + "/secret").c_str(), (users + "/hop").c_str()));
             give_away(users + "/hop");
             ASSERT_EQ(0, symlink((users + "/hop").c_str(), list.c_str()));
         },
         users + "/hop"},
        {"the user's own list, a file root does not own",
         [&] {
             write_file(list, header + "XDG_MINE_DIR=\"/mine\"\n", 0600);
             give_away(list);
         },
         users},
    };
    for (const planted_case& c : cases) {
        for (const std::vector<std::string>& arguments : updater_testing::list_replacing_runs) {
            SCOPED_TRACE(std::string(c.what) + ", " + updater_testing::run_kind(arguments));
            c.plant();
            auto before = read_file(list);
            auto result = run_bounded(sandbox, arguments);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.err,
                      "Can't save homeplaces.dirs: " + c.refused + " belongs to another user\n");
            EXPECT_EQ(read_file(vault + "/secret"), "root:only:line\n");
            EXPECT_EQ(testing_support::file_mode(vault + "/secret"), 0640);
            EXPECT_EQ(read_file(list), before);
            unlink(list.c_str());
            unlink((users + "/hop").c_str());
        }
    }

    // Nor does a first login make a list, a lock or a locale file of root's in the user's
    // directory, where the user's next login could not replace them.
    ASSERT_EQ(0, symlink((vault + "/other").c_str(), (users + "/homeplaces.locale").c_str()));
    give_away(users + "/homeplaces.locale");
    auto result = run_bounded(sandbox, {});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Can't save homeplaces.dirs: " + users + " belongs to another user\n");
    EXPECT_EQ(read_file(vault + "/other"), "another:root:file\n");
    EXPECT_EQ(directory_entries(users), std::vector<std::string>{"homeplaces.locale"});
    EXPECT_EQ(directory_entries(sandbox.home), std::vector<std::string>{});
}

}  // namespace
