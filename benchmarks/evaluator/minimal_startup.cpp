// The start-up every `test` run pays anyway, and nothing else: the benchmark's yardstick.

#include <libintl.h>

#include <clocale>
#include <cstdlib>

namespace {

void at_exit() {}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "");
    bindtextdomain("brindle", BRINDLE_LOCALE_DIR);
    textdomain("brindle");
    std::atexit(at_exit);
    std::exit(0);
}
