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
    // Plain text with the bytes the engine must escape or decode now and then.
    const std::string pattern = "plain words, a 'quote', a tab\t, an \xc3\xa9 and a \x01 byte ";
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text.append(pattern, 0, size - text.size());
    const char* quoted = evaluator::quote_operand(text.c_str());
    return quoted[0] == '\0';
}
