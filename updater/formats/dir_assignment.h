// SPDX-License-Identifier: MIT
#pragma once
// The unit of the list file and the defaults file, a directory name and where it is, and the
// list of them a run keeps.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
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

// An element of an assignment_list where the list keeps it; each text is followed by a NUL.
// Valid as long as the list.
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
// element's own line. Lines that follow each
// other in the file and are kept alike are one record, each line after the first following a
// newline in `text`.
struct kept_line {
    std::size_t element = 0;
    kept_kind kind = kept_kind::as_it_stands;
    std::string_view text;  // lies in the list's storage

    bool operator==(const kept_line&) const = default;
};

// In insertion order; names may repeat and lookups see the first. Each element is one pointer
// to its name and path, laid out as "name\0path\0" in a text the list holds: the file it was
// read from, parsed where it lies, or a copy of its own for an element added since.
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
    assignment_view operator[](std::size_t index) const noexcept;
    // The name alone, without measuring the path.
    std::string_view name_at(std::size_t index) const noexcept { return elements[index]; }
    // Where the element's "name\0path\0" lies.
    const char* laid_out_at(std::size_t index) const noexcept { return elements[index]; }

    // Copies the texts into storage of the list's own.
    void append(std::string_view name, std::string_view path);
    void replace_path(std::size_t index, std::string_view path);
    void clear() noexcept;

    // The text read from a file, which the list holds from now on: elements and kept lines
    // may then lie in it.
    void hold(std::unique_ptr<char[]> text) { texts.push_back(std::move(text)); }
    // Appends the element laid out as "name\0path\0" in a text the list holds.
    void append_held(const char* laid_out) { elements.push_back(laid_out); }
    // Room for `count` elements in all, so that a list read grows once.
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

    struct iterator {
        using value_type = assignment_view;
        using difference_type = std::ptrdiff_t;
        const assignment_list* list = nullptr;
        std::size_t index = 0;

        assignment_view operator*() const noexcept { return (*list)[index]; }
        iterator& operator++() noexcept {
            ++index;
            return *this;
        }
        iterator operator++(int) noexcept {
            iterator before = *this;
            ++index;
            return before;
        }
        bool operator==(const iterator& other) const noexcept { return index == other.index; }
    };
    using const_iterator = iterator;
    iterator begin() const noexcept { return {this, 0}; }
    iterator end() const noexcept { return {this, size()}; }

    // The same assignments, whatever lines are kept beside them.
    friend bool operator==(const assignment_list& list, const assignment_list& other) noexcept;

private:
    // "first\0second\0" in a text of the list's own.
    const char* copy_pair(std::string_view first, std::string_view second);

    std::vector<const char*> elements;
    std::vector<kept_line> kept;
    std::vector<std::unique_ptr<char[]>> texts;
};

// The index of the first element named `name`.
std::optional<std::size_t> find_assignment(const assignment_list& list, std::string_view name);

inline constexpr std::size_t no_element = SIZE_MAX;

// For each name of `names`, the index of the first element of `list` so named, or no_element:
// the list is scanned once, and only up to where every name has been seen.
using first_elements = std::unordered_map<std::string_view, std::size_t>;
first_elements find_first_elements(const assignment_list& names, const assignment_list& list);

}  // namespace updater
