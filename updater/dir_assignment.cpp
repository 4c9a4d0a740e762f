// SPDX-License-Identifier: MIT
#include "dir_assignment.h"

#include <utility>

namespace updater {

assignment_list::assignment_list(std::initializer_list<dir_assignment> elements) {
    for (const dir_assignment& element : elements)
        append(element.name, element.path);
}

assignment_list::assignment_list(const assignment_list& other) {
    *this = other;
}

assignment_list::assignment_list(assignment_list&& other) noexcept
    : element_blocks(std::exchange(other.element_blocks, {})),
      count(std::exchange(other.count, 0)),
      kept(std::exchange(other.kept, {})),
      texts(std::move(other.texts)) {}

assignment_list& assignment_list::operator=(assignment_list&& other) noexcept {
    if (this != &other) {
        element_blocks = std::exchange(other.element_blocks, {});
        count = std::exchange(other.count, 0);
        kept = std::exchange(other.kept, {});
        texts = std::move(other.texts);
    }
    return *this;
}

assignment_list& assignment_list::operator=(const assignment_list& other) {
    if (this != &other) {
        clear();
        for (assignment_view element : other)
            append(element.name, element.path);
        for (const kept_line& line : other.kept) {
            if (line.tail) {
                keep_tail(line.element, line.text);
            } else {
                keep_line(line.element, line.text);
            }
        }
    }
    return *this;
}

assignment_view assignment_list::operator[](std::size_t index) const noexcept {
    const char* texts = element(index);
    // An element points to the name and the path back to back, each ended by a zero byte. For DOCS
    // and /d the name takes offsets 0 to 3, its zero byte is at 4 and the path starts at 5.
    std::string_view name(texts);
    return {name, std::string_view(texts + name.size() + 1)};
}

void assignment_list::push(const char* stored) {
    // A new block is needed when count reaches a multiple of block_elements; that element becomes
    // slot 0 of the new block. Slots start uninitialised, so only indexes below count may be read.
    if (count % block_elements == 0 && count / block_elements == element_blocks.size())
        element_blocks.push_back(std::make_unique_for_overwrite<const char*[]>(block_elements));
    element_blocks[count / block_elements][count % block_elements] = stored;
    ++count;
}

void assignment_list::append(std::string_view name, std::string_view path) {
    push(texts.store_pair(name, path));
}

void assignment_list::adopt(char* block, std::string_view name, std::string_view path) {
    push(texts.adopt_pair(block, name, path));
}

void assignment_list::replace_path(std::size_t index, std::string_view path) {
    // The old texts stay where they are until the list goes: a run replaces few paths.
    std::string_view name = name_at(index);
    // The name is stored again along with the new path, because operator[] expects the path
    // directly behind its name.
    element_blocks[index / block_elements][index % block_elements] = texts.store_pair(name, path);
}

void assignment_list::clear() noexcept {
    element_blocks.clear();
    count = 0;
    kept.clear();
    texts.clear();
}

void assignment_list::keep_line(std::size_t element, std::string_view text) {
    kept.push_back({element, false, {texts.store_pair(text, {}), text.size()}});
}

void assignment_list::keep_tail(std::size_t element, std::string_view text) {
    kept.push_back({element, true, {texts.store_pair(text, {}), text.size()}});
}

bool operator==(const assignment_list& list, const assignment_list& other) noexcept {
    if (list.size() != other.size())
        return false;
    // Order matters: two lists with the same pairs in a different order are unequal.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] != other[i])
            return false;
    }
    return true;
}

std::optional<std::size_t> find_assignment(const assignment_list& list, std::string_view name) {
    // append does not look for duplicates, so when a name occurs twice the earliest index is
    // returned.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list.name_at(i) == name)
            return i;
    }
    return std::nullopt;
}

void append_assignment(assignment_list& list, std::string_view name, std::string_view path) {
    list.append(name, path);
}

}  // namespace updater
