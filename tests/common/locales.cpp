// SPDX-License-Identifier: MIT
#include "common/locales.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/sandbox.h"

namespace testing_support {

namespace {

int shell(const std::string& command) {
    return std::system(command.c_str());
}

// Inside single quotes the shell treats every character literally except the quote itself, so each
// one closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string shell_word(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'')
            r += "'\\''";
        else
            r += c;
    }
    return r + "'";
}

}  // namespace

std::string locale_path() {
    return TEST_LOCALE_CACHE;
}

void build_locale(const std::string& name, const std::string& input, const std::string& charmap) {
    std::filesystem::create_directories(locale_path());
    std::string target = locale_path() + "/" + name;
    // One lock per locale, so that tests running at once build different locales in parallel.
    int lock = open((target + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    // Waits while another process builds the same locale. The directory is looked for only under
    // the lock, so whoever waited finds it finished and does not build again.
    flock(lock, LOCK_EX);
    if (!is_directory(target)) {
        // localedef may warn yet build a usable locale, so judge by the result.
        shell("localedef -c -i " + shell_word(input) + " -f " + shell_word(charmap) + " " +
              shell_word(target) + " >/dev/null 2>&1");
    }
    // Released before the assertion below, which returns from the function when it fails.
    flock(lock, LOCK_UN);
    close(lock);
    ASSERT_TRUE(is_directory(target)) << "localedef could not build " << name;
}

void compile_catalogue(const std::string& entries, const std::string& mo_path) {
    std::string po = mo_path + ".po";
    // The entry with the empty msgid is the catalogue's header; its charset tells gettext how the
    // translations are encoded.
    write_file(po, "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" +
                       entries);
    // A failure returns here, so the .po file stays behind for inspection.
    ASSERT_EQ(0, shell("msgfmt -o " + shell_word(mo_path) + " " + shell_word(po)))
        << "msgfmt failed for " << mo_path;
    std::filesystem::remove(po);
}

}  // namespace testing_support
