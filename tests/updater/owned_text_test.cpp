// SPDX-License-Identifier: MIT
// The record's text: an exact heap copy that compares, views and replaces like a string.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "owned_text.h"

namespace {

using updater::owned_text;

TEST(OwnedText, HoldsACopyOfWhatItIsMadeFrom) {
    std::string source = "Music";
    owned_text from_string(source);
    // Text shared with the source would now read "Xusic".
    source[0] = 'X';
    EXPECT_EQ(from_string.view(), "Music");
    EXPECT_EQ(owned_text("Desktop").view(), "Desktop");
    // The view ends before a '/', not before a terminator, so the constructor must go by the
    // view's length.
    EXPECT_EQ(owned_text(std::string_view("Videos/old").substr(0, 6)).view(), "Videos");

    owned_text empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.size(), 0U);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(owned_text("").empty());
    EXPECT_STREQ(owned_text("a b").c_str(), "a b");
    EXPECT_EQ(owned_text("a b").size(), 3U);
    // The object is one pointer wide, so whatever else it needs, such as a length, has to be kept
    // outside the object itself.
    static_assert(sizeof(owned_text) == sizeof(void*));
}

// Length counts as well as content: "A" differs from "A" followed by a null byte, which a
// comparison that stops at the first null would miss.
TEST(OwnedText, ComparesByteForByteWithAnyText) {
    struct row {
        std::string_view text;
        std::string_view other;
        bool equal;
    } rows[] = {
        {"", "", true},
        {"MUSIC", "MUSIC", true},
        {"MUSIC", "MUSI", false},
        {"MUSI", "MUSIC", false},
        {"MUSIC", "music", false},
        {"", "A", false},
        {"A", "", false},
        {"AB", std::string_view("A\0B", 3), false},
        {"A", std::string_view("A\0", 2), false},
        {"", std::string_view("\0", 1), false},
    };
    for (const row& r : rows) {
        owned_text text(r.text);
        EXPECT_EQ(text == r.other, r.equal) << r.text << " " << r.other.size();
        EXPECT_EQ(r.other == text, r.equal) << r.text << " " << r.other.size();
        EXPECT_EQ(text != std::string(r.other), !r.equal) << r.text << " " << r.other.size();
        // Texts with an embedded null are compared as views only; this check would first have to
        // store one in an owned_text.
        if (r.other.find('\0') == std::string_view::npos) {
            EXPECT_EQ(text == owned_text(r.other), r.equal) << r.text << " " << r.other;
        }
    }
    EXPECT_EQ(owned_text("x"), "x");
    EXPECT_TRUE(owned_text("/srv").starts_with('/'));
    EXPECT_FALSE(owned_text("srv").starts_with('/'));
    // An empty text has no first character, and its terminator must not pass for one.
    EXPECT_FALSE(owned_text().starts_with('\0'));
    EXPECT_TRUE(owned_text("$HOME/x").starts_with("$HOME"));
}

TEST(OwnedText, CopiesMovesAndReplacesItsText) {
    owned_text text("Documents");
    owned_text copy = text;
    EXPECT_EQ(copy, text);
    EXPECT_NE(copy.c_str(), text.c_str());

    owned_text moved = std::move(copy);
    EXPECT_EQ(moved, "Documents");

    text = std::string("Pictures");
    EXPECT_EQ(text, "Pictures");
    // The view points into the buffer being replaced, so the new text must be copied before the
    // old buffer is freed. Dropping three bytes of "Pictures" leaves "tures".
    text = text.view().substr(3);  // from a view of its own text
    EXPECT_EQ(text, "tures");
    text = moved;
    EXPECT_EQ(text, "Documents");
    const owned_text& same = text;
    // Self-assignment must keep the text; releasing the old buffer first would destroy the source.
    text = same;
    EXPECT_EQ(text, "Documents");
    text.clear();
    EXPECT_TRUE(text.empty());
    text = "";
    EXPECT_TRUE(text.empty());
}

}  // namespace
