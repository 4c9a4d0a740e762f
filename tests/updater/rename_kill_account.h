// SPDX-License-Identifier: MIT
#pragma once
// An English account in a German session, whose folders a rename killed on the way must neither
// lose nor leave unnamed: what the kill tests of --rename and of the session companion share.

#include <map>
#include <string>

#include "sandbox_home.h"

namespace updater_testing {

// The list once every folder has moved, header included.
extern const std::string moved_list;

struct english_account : sandbox_home {
    english_account();

    // Every file in one of its places, once, with what it held; with `moved_only`, in its
    // moved folder.
    void expect_every_file_once(bool moved_only) const;

    // Every entry names a folder that exists, one that held the files when it was moved.
    void expect_entries_name_folders() const;
};

// The system calls that change something, as strace's trace= names them.
extern const char* const changing_calls;

// How often the run made each call, from a trace of a run that was not killed.
std::map<std::string, int> calls_made(const std::string& trace);

}  // namespace updater_testing
