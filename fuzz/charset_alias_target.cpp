// SPDX-License-Identifier: MIT
// Any bytes as the charset.alias file. Loading it never crashes or leaks, leaves no descriptor
// open, and the canonical name it gives is the system's own, ASCII or a word of the file of at
// most 50 bytes; the quotation marks stay the ones the character sets define.

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "child_process.h"
#include "property_check.h"
#include "quoting/locale_charset.h"
#include "scratch_directory.h"

namespace fuzzing {

namespace {

constexpr std::string_view white_space = " \t\n\v\f\r";

int lowest_free_descriptor() {
    const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    require(probe >= 0, "/dev/null can be opened");
    close(probe);
    return probe;
}

// A word of the file: bytes between white space, or the pieces a long word is split into.
bool is_word_of(std::string_view name, std::string_view file) {
    if (name.empty() || name.size() > 50 || name.find_first_of(white_space) != name.npos)
        return false;
    return file.find(name) != file.npos;
}

bool is_known_mark(const char* mark) {
    for (const char* known : {"'", "\xE2\x80\x98", "\xE2\x80\x99", "\xA1\xAE", "\xA1\xAF"}) {
        if (std::strcmp(mark, known) == 0)
            return true;
    }
    return false;
}

int load_in_child(std::string_view file) {
    const std::string system_name = nl_langinfo(CODESET);
    const int free_before = lowest_free_descriptor();
    const std::string name = evaluator::locale_charset_name();
    require(lowest_free_descriptor() == free_before, "loading the aliases leaves no file open");
    // An alias to a word that a NUL byte empties leaves no name at all: that is ASCII.
    require(name == system_name || name == "ASCII" || is_word_of(name, file),
            "the canonical name is the system's, ASCII or one of the file's words");
    require(name == evaluator::locale_charset_name(), "the table once loaded stays the same");
    require(is_known_mark(evaluator::locale_quote_mark("`")) &&
                is_known_mark(evaluator::locale_quote_mark("'")),
            "the marks are those of a character set");
    return 0;
}

}  // namespace

}  // namespace fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // UTF-8, so that an alias can change the quotation marks too.
    fuzzing::require(std::setlocale(LC_ALL, "C.UTF-8") != nullptr, "the locale exists");
    setenv("CHARSETALIASDIR", fuzzing::scratch_directory().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzing;
    write_scratch_file("charset.alias", data, size);
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    // The table is loaded once per process, so each load runs in a child of its own.
    require_clean_exit(run_in_child([&] { return load_in_child(file); }), {0});
    return 0;
}
