// SPDX-License-Identifier: MIT
#include "formats/dir_assignment.h"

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
        for (const assignment_view& element : other)
            append(element.name, element.path);
        for (const kept_line& line : other.kept)
            keep(line.element, line.kind, line.text);
    }
    return *this;
}

std::string_view assignment_list::copy_of(std::string_view text) {
    const std::string& copy = texts.emplace_back(text);
    return copy;
}

void assignment_list::append(std::string_view name, std::string_view path) {
    elements.push_back({copy_of(name), copy_of(path)});
}

void assignment_list::replace_path(std::size_t index, std::string_view path) {
    // The old text stays until the list goes: a run replaces few paths.
    elements[index].path = copy_of(path);
}

void assignment_list::clear() noexcept {
    elements.clear();
    kept.clear();
    texts.clear();
}

void assignment_list::keep(std::size_t element, kept_kind kind, std::string_view text) {
    kept.push_back({element, kind, copy_of(text)});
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
    for (const assignment_view& named : names)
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
