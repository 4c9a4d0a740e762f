// SPDX-License-Identifier: MIT
#pragma once
// The unit of the list file and the defaults file, a directory name and where it is, and the
// list of them a run keeps.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "owned_text.h"
#include "text_arena.h"

namespace updater {

struct dir_assignment {
    owned_text name;  // DESKTOP in XDG_DESKTOP_DIR; compared byte for byte
    owned_text path;  // absolute when it begins with '/', else relative to the home directory

    bool operator==(const dir_assignment&) const = default;
};

// An element of an assignment_list where the list keeps it; each text is followed by a NUL.
// Valid until the element's path is replaced or the list is cleared.
struct assignment_view {
    std::string_view name;
    std::string_view path;

    const char* path_text() const noexcept { return path.data(); }
    bool operator==(const assignment_view&) const = default;
};

// A line of the list file that holds no assignment the list reads, written back verbatim: on
// its own line before `element`, or, as a `tail`, after that element's closing quote.
struct kept_line {
    std::size_t element = 0;
    bool tail = false;
    std::string_view text;  // lies in the list's storage, followed by a NUL

    bool operator==(const kept_line&) const = default;
};

// In insertion order; names may repeat and lookups see the first. Each element is one pointer
// to its two texts, which lie packed in the list's own blocks: a list costs little more than
// its texts, and appending allocates only when a block is full.
struct assignment_list {
    assignment_list() = default;
    assignment_list(std::initializer_list<dir_assignment> elements);
    assignment_list(const assignment_list& other);
    // A list moved from is empty.
    assignment_list(assignment_list&& other) noexcept;
    assignment_list& operator=(const assignment_list& other);
    assignment_list& operator=(assignment_list&& other) noexcept;
    ~assignment_list() = default;

    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    assignment_view operator[](std::size_t index) const noexcept;
    // The name alone, without measuring the path.
    std::string_view name_at(std::size_t index) const noexcept { return element(index); }

    void append(std::string_view name, std::string_view path);
    // Appends the element whose texts lie in `block`, from malloc, which the list takes over.
    void adopt(char* block, std::string_view name, std::string_view path);
    void replace_path(std::size_t index, std::string_view path);
    void clear() noexcept;

    // Kept lines, in file order: each before the element of its index, or at the end when the
    // index is the size; elements appended later follow them.
    void keep_line(std::size_t element, std::string_view text);
    void keep_tail(std::size_t element, std::string_view text);
    const std::vector<kept_line>& kept_lines() const noexcept { return kept; }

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
    iterator end() const noexcept { return {this, count}; }

    // The same assignments, whatever lines are kept beside them.
    friend bool operator==(const assignment_list& list, const assignment_list& other) noexcept;

private:
    static constexpr std::size_t block_elements = 4096;

    const char* element(std::size_t index) const noexcept {
        return element_blocks[index / block_elements][index % block_elements];
    }
    void push(const char* texts);

    // Fixed-size blocks that never move: a long list is never copied to grow.
    std::vector<std::unique_ptr<const char*[]>> element_blocks;
    std::size_t count = 0;
    std::vector<kept_line> kept;
    text_arena texts;
};

// The index of the first element named `name`.
std::optional<std::size_t> find_assignment(const assignment_list& list, std::string_view name);

void append_assignment(assignment_list& list, std::string_view name, std::string_view path);

}  // namespace updater
