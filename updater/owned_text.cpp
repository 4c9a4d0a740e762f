// SPDX-License-Identifier: MIT
#include "owned_text.h"

namespace updater {

char* owned_text::copy_of(std::string_view text) {
    if (text.empty())
        return nullptr;
    // A refused allocation throws, which with exceptions off ends the process like the
    // allocations of every std::string here.
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

bool owned_text::equals(std::string_view other) const noexcept {
    const char* text = c_str();
    for (char c : other) {
        // The end of this text, or a NUL in the other, which this one cannot hold.
        if (*text == '\0' || *text != c)
            return false;
        ++text;
    }
    return *text == '\0';
}

void owned_text::replace(std::string_view text) {
    // The new copy is made first: the text may be a view of the old one.
    char* copy = copy_of(text);
    delete[] data;
    data = copy;
}

}  // namespace updater
