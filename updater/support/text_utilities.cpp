// SPDX-License-Identifier: MIT
#include "support/text_utilities.h"

namespace updater {

bool is_shell_name(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}

std::string_view leading_directories(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view base_name(std::string_view path) {
    return path.substr(leading_directories(path).size());
}

std::string directory_of(std::string_view path) {
    std::string_view directory = leading_directories(path);
    if (directory.empty())
        return ".";
    if (directory.size() > 1)
        directory.remove_suffix(1);
    return std::string(directory);
}

void chop_trailing_blanks(std::string& text) {
    while (!text.empty() && is_blank(text.back()))
        text.pop_back();
}

void chop_trailing_blanks(std::string_view& text) {
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
}

text_list split_colon_list(const char* text) {
    text_list elements;
    if (text == nullptr)
        return elements;
    std::string_view rest(text);
    while (!rest.empty()) {
        auto colon = rest.find(':');
        elements.emplace_back(rest.substr(0, colon));
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return elements;
}

}  // namespace updater
