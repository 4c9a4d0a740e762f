// SPDX-License-Identifier: MIT
// Quotes one operand of the given size in the environment's locale; the harness counts the
// instructions of that one call.

#include <clocale>
#include <cstdlib>
#include <string>

#include "quoting/result_slots.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::setlocale(LC_ALL, "");
    const std::size_t size = std::strtoull(argv[1], nullptr, 10);
    // Ten bytes, each size the same mix: plain ones, quotes, a tab, a two-byte character, a
    // control.
    const std::string pattern = "ab 'c'\t\xc3\xa9\x01";
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text.append(pattern, 0, size - text.size());
    const char* quoted = evaluator::quote_operand(text.c_str());
    return quoted[0] == '\0';
}
