// SPDX-License-Identifier: MIT
#pragma once
// The unit of the list file and the defaults file, a directory name and where it is, and the
// list of them a run keeps.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace updater {

// An assignment that owns its texts, as one line of a file gives it.
struct dir_assignment {
    std::string name;  // DESKTOP in XDG_DESKTOP_DIR; compared byte for byte
    std::string path;  // absolute when it begins with '/', else relative to the home directory

    bool operator==(const dir_assignment&) const = default;
};

// An element of an assignment_list: views into a text the list holds, each followed there by
// a NUL, so that a path is also a C text. Valid as long as the list.
struct assignment_view {
    std::string_view name;
    std::string_view path;

    const char* path_text() const noexcept { return path.data(); }
    bool operator==(const assignment_view&) const = default;
};

// How a kept line is written back.
enum class kept_kind : std::uint8_t {
    as_it_stands,  // verbatim, on its own line
    tail,          // verbatim, after its element's closing quote
    not_in_form,   // as a comment that says how the list's lines are written
    given_above,   // as a comment that says its name was given above
    // An element's line whose quote does not close there, where a shell reads on into the
    // lines below: written in its element's place, as it was read, while its path stays.
    unclosed,
};

// Lines of the list file that hold no assignment the list reads, written back in their place:
// before `element`, or, as a `tail`, after that element's closing quote; or an `unclosed`
// element's own line. Lines that follow each other in the file and are kept alike are one
// record, each line after the first following a newline in `text`.
struct kept_line {
    std::size_t element = 0;
    kept_kind kind = kept_kind::as_it_stands;
    std::string_view text;  // lies in a text the list holds

    bool operator==(const kept_line&) const = default;
};

// In insertion order; names may repeat and lookups see the first. The records' texts lie in
// the file's text, which the list holds once it is read, or in a copy of their own for a
// record added since.
struct assignment_list {
    assignment_list() = default;
    assignment_list(std::initializer_list<dir_assignment> elements);
    assignment_list(const assignment_list& other);
    // A list moved from is empty.
    assignment_list(assignment_list&& other) noexcept = default;
    assignment_list& operator=(const assignment_list& other);
    assignment_list& operator=(assignment_list&& other) noexcept = default;
    ~assignment_list() = default;

    std::size_t size() const noexcept { return elements.size(); }
    bool empty() const noexcept { return elements.empty(); }
    const assignment_view& operator[](std::size_t index) const noexcept { return elements[index]; }
    std::string_view name_at(std::size_t index) const noexcept { return elements[index].name; }

    // Copies the texts into storage of the list's own.
    void append(std::string_view name, std::string_view path);
    void replace_path(std::size_t index, std::string_view path);
    void clear() noexcept;

    // The text read from a file, which the list holds from now on, so that records and kept
    // lines may lie in it; where it lies now.
    std::string& hold(std::string text) { return texts.emplace_back(std::move(text)); }
    // Appends a record whose texts lie, each followed by a NUL, in a text the list holds.
    void append_held(assignment_view element) { elements.push_back(element); }
    void reserve(std::size_t count) { elements.reserve(count); }

    // Kept lines, in file order: each before the element of its index, or at the end when the
    // index is the size; elements appended later follow them. keep copies the text; keep_held
    // keeps it where it lies in a text the list holds, as part of the record before it when the
    // two lie on successive lines.
    void keep(std::size_t element, kept_kind kind, std::string_view text);
    void keep_held(std::size_t element, kept_kind kind, std::string_view text);
    const std::vector<kept_line>& kept_lines() const noexcept { return kept; }
    // The kept lines, which the list no longer holds, to be kept anew.
    std::vector<kept_line> take_kept_lines() noexcept { return std::exchange(kept, {}); }

    using const_iterator = std::vector<assignment_view>::const_iterator;
    const_iterator begin() const noexcept { return elements.begin(); }
    const_iterator end() const noexcept { return elements.end(); }

    // The same assignments, whatever lines are kept beside them.
    friend bool operator==(const assignment_list& list, const assignment_list& other) noexcept {
        return list.elements == other.elements;
    }

private:
    // A copy of the text, followed by a NUL, in storage of the list's own.
    std::string_view copy_of(std::string_view text);

    std::vector<assignment_view> elements;
    std::vector<kept_line> kept;
    // Each text stays where it is while more are added.
    std::deque<std::string> texts;
};

// The index of the first element named `name`.
std::optional<std::size_t> find_assignment(const assignment_list& list, std::string_view name);

inline constexpr std::size_t no_element = SIZE_MAX;

// For each name of `names`, the index of the first element of `list` so named, or no_element:
// the list is scanned once, and only up to where every name has been seen.
using first_elements = std::unordered_map<std::string_view, std::size_t>;
first_elements find_first_elements(const assignment_list& names, const assignment_list& list);

}  // namespace updater
