// SPDX-License-Identifier: MIT
#pragma once
// Small text helpers shared by the readers, the writer and reconciliation.

#include <string>
#include <string_view>
#include <vector>

namespace updater {

// Owned texts in order, such as the elements of a colon-separated list.
using text_list = std::vector<std::string>;

// A blank is a space or a horizontal tab, nothing else.
inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Letters, digits and '_', at least one: a list name must stay inside a shell variable's name.
bool is_shell_name(std::string_view name);

inline std::string_view skip_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    return text;
}

// The part of a path up to and including its last '/', empty when it has none.
std::string_view leading_directories(std::string_view path);

// The last component of a path: all of it when it has no '/'.
std::string_view base_name(std::string_view path);

// The directory that holds a path: "." when it names none, "/" for an entry of the root.
std::string directory_of(std::string_view path);

// The elements of a colon-separated list such as XDG_CONFIG_DIRS, empty ones kept; none for
// an absent list.
text_list split_colon_list(const char* text);

void chop_trailing_blanks(std::string& text);
void chop_trailing_blanks(std::string_view& text);

// The texts one after another, in one allocation.
template <typename... More>
std::string join_text(std::string_view first, const More&... more) {
    std::string result;
    result.reserve((first.size() + ... + std::string_view(more).size()));
    result.append(first);
    (result.append(std::string_view(more)), ...);
    return result;
}

}  // namespace updater
