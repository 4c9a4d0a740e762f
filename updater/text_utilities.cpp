#include "text_utilities.h"

namespace updater {

void chop_trailing_blanks(std::string& text) {
    while (!text.empty() && is_blank(text.back()))
        text.pop_back();
}

void chop_trailing_blanks(std::string_view& text) {
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
}

}  // namespace updater
