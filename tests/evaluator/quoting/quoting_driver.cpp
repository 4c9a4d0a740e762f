// SPDX-License-Identifier: MIT
// Quotes in the locale taken from the environment, optionally with a message catalogue:
//
//   quoting_driver CATALOGUE_DIR|- quote TEXT...     "<length>:<quoted>" per text
//   quoting_driver CATALOGUE_DIR|- charset           the character-set name
//   quoting_driver CATALOGUE_DIR|- charset-reread FILE CONTENT
//       the name, then the name again after FILE was given CONTENT

#include <libintl.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "quoting/locale_charset.h"
#include "quoting/result_slots.h"

int main(int argc, char** argv) {
    if (argc < 3)
        return 99;
    std::setlocale(LC_ALL, "");
    if (std::string_view(argv[1]) != "-") {
        bindtextdomain("brindle", argv[1]);
        textdomain("brindle");
    }
    const std::string_view mode = argv[2];
    if (mode == "quote") {
        for (int i = 3; i < argc; ++i) {
            const char* quoted = evaluator::quote_operand(argv[i]);
            std::printf("%zu:%s\n", std::strlen(quoted), quoted);
        }
        return 0;
    }
    if (mode == "charset") {
        std::puts(evaluator::locale_charset_name());
        return 0;
    }
    if (mode == "charset-reread" && argc == 5) {
        std::puts(evaluator::locale_charset_name());
        std::FILE* file = std::fopen(argv[3], "w");
        if (file == nullptr || std::fputs(argv[4], file) < 0 || std::fclose(file) != 0)
            return 98;
        std::puts(evaluator::locale_charset_name());
        return 0;
    }
    return 99;
}
