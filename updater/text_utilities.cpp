#include "text_utilities.h"

#include "configuration_search.h"

namespace updater {

std::string_view skip_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    return text;
}

void chop_trailing_blanks(std::string& text) {
    while (!text.empty() && is_blank(text.back()))
        text.pop_back();
}

void chop_trailing_blanks(std::string_view& text) {
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
}

std::string absolute_form(std::string_view path) {
    if (path.starts_with('/'))
        return std::string(path);
    return join_text(home_directory(), "/", path);
}

}  // namespace updater
