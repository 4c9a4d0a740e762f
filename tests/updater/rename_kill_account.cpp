// SPDX-License-Identifier: MIT
#include "rename_kill_account.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/locales.h"
#include "formats/list_syntax.h"
#include "system_call_trace.h"

namespace updater_testing {

namespace {

const std::string header(updater::list_file_header);

// Each file of the user: where it is at first, where it is once its folder has moved, and
// where it is meanwhile, when its folder's parent has moved and the folder not yet.
struct user_file {
    std::string before;
    std::string after;
    std::string meanwhile;
};

const std::vector<user_file> user_files = {
    {"Music/song", "Musik/song", ""},
    {"Documents/letter", "Dokumente/letter", ""},
    {"Documents/Work/report", "Dokumente/Arbeit/report", "Dokumente/Work/report"},
    {"Documents/Projects/plan", "Dokumente/Projects/plan", ""},
    {"Elsewhere/kept", "Elsewhere/kept", ""},
};

}  // namespace

const std::string moved_list = header +
                               "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                               "XDG_WORK_DIR=\"$HOME/Dokumente/Arbeit\"\n"
                               "XDG_PROJECTS_DIR=\"$HOME/Dokumente/Projects\"\n"
                               "XDG_DOWNLOAD_DIR=\"$HOME/Elsewhere\"\n";

english_account::english_account() {
    testing_support::build_locale("de_DE.UTF-8", "de_DE", "UTF-8");
    program = updater_testing::uncatalogued_program;
    locale = "de_DE.UTF-8";
    testing_support::compile_catalogue(
        "msgid \"Music\"\nmsgstr \"Musik\"\n\nmsgid \"Documents\"\nmsgstr \"Dokumente\"\n\n"
        "msgid \"Work\"\nmsgstr \"Arbeit\"\n\nmsgid \"Downloads\"\nmsgstr \"Downloads\"\n",
        data_dir + "/locale/de/LC_MESSAGES/xdg-homeplaces.mo");
    write_defaults("MUSIC=Music\nDOCUMENTS=Documents\nWORK=Documents/Work\nDOWNLOAD=Downloads\n");
    write_list(
        "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
        "XDG_WORK_DIR=\"$HOME/Documents/Work\"\nXDG_PROJECTS_DIR=\"$HOME/Documents/Projects\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/Elsewhere\"\n");
    for (const user_file& file : user_files)
        testing_support::write_file(home + "/" + file.before, file.before);
}

void english_account::expect_every_file_once(bool moved_only) const {
    for (const user_file& file : user_files) {
        std::vector<std::string> places = {file.after};
        if (!moved_only && file.before != file.after)
            places.push_back(file.before);
        if (!moved_only && !file.meanwhile.empty())
            places.push_back(file.meanwhile);
        int found = 0;
        for (const std::string& place : places) {
            if (auto content = testing_support::read_file(home + "/" + place)) {
                ++found;
                EXPECT_EQ(*content, file.before) << place;
            }
        }
        EXPECT_EQ(found, 1) << file.before;
    }
}

void english_account::expect_entries_name_folders() const {
    std::string list = testing_support::read_file(list_path()).value_or("");
    static const std::regex entry("XDG_\\w+_DIR=\"\\$HOME/([^\"]*)\"");
    std::smatch match;
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = std::min(list.find('\n', start), list.size());
        std::string line = list.substr(start, end - start);
        if (std::regex_match(line, match, entry)) {
            EXPECT_TRUE(testing_support::is_directory(home + "/" + match[1].str())) << line;
        }
        start = end + 1;
    }
}

// How often the run made each call, from a trace of a run that was not killed.
std::map<std::string, int> calls_made(const std::string& trace) {
    std::map<std::string, int> counts;
    for (const updater_testing::traced_call& call : updater_testing::read_trace(trace))
        ++counts[call.name];
    return counts;
}

const char* const changing_calls =
    "openat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,fsync,write";

}  // namespace updater_testing
