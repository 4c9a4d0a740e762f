// SPDX-License-Identifier: MIT
#include "common/locales.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libintl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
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

void compile_catalogue(const std::string& entries, const std::string& mo_path, bool big_endian) {
    std::string po = mo_path + ".po";
    write_file(po, "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" +
                       entries);
    const std::string order = big_endian ? "--endianness=big " : "--endianness=little ";
    ASSERT_EQ(0, shell("msgfmt " + order + "-o " + shell_word(mo_path) + " " + shell_word(po)))
        << "msgfmt failed for " << mo_path;
    std::filesystem::remove(po);
}

std::string c_library_translation(const std::string& catalogue_dir, const std::string& domain,
                                  const std::string& message, const std::string& locale,
                                  const std::string& language) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the C library's answer";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        clearenv();
        setenv("LOCPATH", locale_path().c_str(), 1);
        if (!language.empty())
            setenv("LANGUAGE", language.c_str(), 1);
        std::setlocale(LC_ALL, locale.c_str());
        bindtextdomain(domain.c_str(), catalogue_dir.c_str());
        bind_textdomain_codeset(domain.c_str(), "UTF-8");
        const char* answer = dcgettext(domain.c_str(), message.c_str(), LC_MESSAGES);
        const auto length = static_cast<ssize_t>(std::strlen(answer));
        _exit(write(out[1], answer, static_cast<std::size_t>(length)) == length ? 0 : 1);
    }
    close(out[1]);
    std::string answer;
    char block[256];
    ssize_t got = 0;
    while (child > 0 && (got = read(out[0], block, sizeof block)) > 0)
        answer.append(block, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    EXPECT_TRUE(child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0)
        << "the C library's lookup of " << message << " did not answer";
    return answer;
}

}  // namespace testing_support
