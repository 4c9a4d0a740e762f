// SPDX-License-Identifier: MIT
#include "formats/dir_assignment.h"

#include <cstring>

namespace updater {

assignment_list::assignment_list(std::initializer_list<dir_assignment> elements) {
    for (const dir_assignment& element : elements)
        append(element.name, element.path);
}

assignment_list::assignment_list(const assignment_list& other) {
    *this = other;
}

assignment_list& assignment_list::operator=(const assignment_list& other) {
    if (this != &other) {
        clear();
        for (assignment_view element : other)
            append(element.name, element.path);
        for (const kept_line& line : other.kept)
            keep(line.element, line.kind, line.text);
    }
    return *this;
}

assignment_view assignment_list::operator[](std::size_t index) const noexcept {
    const char* laid_out = elements[index];
    std::string_view name(laid_out);
    return {name, std::string_view(laid_out + name.size() + 1)};
}

const char* assignment_list::copy_pair(std::string_view first, std::string_view second) {
    auto text = std::make_unique_for_overwrite<char[]>(first.size() + second.size() + 2);
    char* out = text.get();
    // An empty view may have no place at all.
    if (!first.empty())
        std::memcpy(out, first.data(), first.size());
    out[first.size()] = '\0';
    if (!second.empty())
        std::memcpy(out + first.size() + 1, second.data(), second.size());
    out[first.size() + 1 + second.size()] = '\0';
    texts.push_back(std::move(text));
    return out;
}

void assignment_list::append(std::string_view name, std::string_view path) {
    elements.push_back(copy_pair(name, path));
}

void assignment_list::replace_path(std::size_t index, std::string_view path) {
    // The old texts stay where they are until the list goes: a run replaces few paths.
    elements[index] = copy_pair(name_at(index), path);
}

void assignment_list::clear() noexcept {
    elements.clear();
    kept.clear();
    texts.clear();
}

void assignment_list::keep(std::size_t element, kept_kind kind, std::string_view text) {
    kept.push_back({element, kind, {copy_pair(text, {}), text.size()}});
}

void assignment_list::keep_held(std::size_t element, kept_kind kind, std::string_view text) {
    if (!kept.empty() && kind != kept_kind::tail) {
        kept_line& last = kept.back();
        const char* last_end = last.text.data() + last.text.size();
        if (last.element == element && last.kind == kind && last_end + 1 == text.data() &&
            *last_end == '\n') {
            last.text = std::string_view(last.text.data(), last.text.size() + 1 + text.size());
            return;
        }
    }
    kept.push_back({element, kind, text});
}

bool operator==(const assignment_list& list, const assignment_list& other) noexcept {
    if (list.size() != other.size())
        return false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] != other[i])
            return false;
    }
    return true;
}

std::optional<std::size_t> find_assignment(const assignment_list& list, std::string_view name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list.name_at(i) == name)
            return i;
    }
    return std::nullopt;
}

first_elements find_first_elements(const assignment_list& names, const assignment_list& list) {
    first_elements first;
    first.reserve(names.size());
    for (assignment_view named : names)
        first.emplace(named.name, no_element);
    std::size_t unseen = first.size();
    for (std::size_t i = 0; i < list.size() && unseen > 0; ++i) {
        auto found = first.find(list.name_at(i));
        if (found != first.end() && found->second == no_element) {
            found->second = i;
            --unseen;
        }
    }
    return first;
}

}  // namespace updater
