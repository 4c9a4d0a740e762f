// SPDX-License-Identifier: MIT
#include "support/home_relative_path.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace updater {

namespace {

// The rest of `path` below `folder`, both in textual form, without its leading '/'.
std::optional<std::string> place_below(std::string_view folder, std::string_view path) {
    if (!path.starts_with(folder))
        return std::nullopt;
    std::string_view rest = path.substr(folder.size());
    if (folder == "/")
        return std::string(rest);
    if (!rest.empty() && !rest.starts_with('/'))
        return std::nullopt;
    if (!rest.empty())
        rest.remove_prefix(1);
    return std::string(rest);
}

// Appends the components of `path` to `form`, a path in textual form without its final '/'
// (empty for the root), resolving "." and ".." as text.
void append_textual_form(std::string_view path, std::string& form) {
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            const std::size_t last = form.rfind('/');
            form.resize(last == std::string::npos ? 0 : last);
            continue;
        }
        form.append("/").append(component);
    }
}

// The textual form of the stored path's full form into `form`, the home, already in textual
// form, before a relative one: built in one string, with no full form of its own first.
void textual_full_form_into(std::string_view home, std::string_view stored, std::string& form) {
    form.clear();
    if (!stored.starts_with('/') && home != "/")
        form.append(home);
    append_textual_form(stored, form);
    if (form.empty())
        form.assign(1, '/');
}

}  // namespace

std::string absolute_form(std::string_view home, std::string_view path) {
    std::string full;
    absolute_form_into(home, path, full);
    return full;
}

void absolute_form_into(std::string_view home, std::string_view path, std::string& full) {
    full.clear();
    if (!path.starts_with('/')) {
        full.reserve(home.size() + 1 + path.size());
        full.append(home).append("/");
    }
    full.append(path);
}

std::string home_relative_path(std::string_view home, std::string_view path) {
    if (!path.starts_with(home))
        return std::string(path);
    std::string_view rest = path.substr(home.size());
    // The home's text must end at a component boundary: /home/anna is not below /home/ann.
    if (!rest.empty() && !rest.starts_with('/') && !home.ends_with('/'))
        return std::string(path);
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    return std::string(rest);
}

std::string textual_form(std::string_view path) {
    std::string form;
    form.reserve(path.size() + 1);
    append_textual_form(path, form);
    if (form.empty())
        form.assign(1, '/');
    return form;
}

std::optional<std::string> real_path(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return std::nullopt;
    return std::string(real.get());
}

home_directory home_directory_of(std::string_view home) {
    home_directory directory;
    directory.given = textual_form(home);
    return directory;
}

std::optional<std::string> place_in_home(home_directory& home, std::string_view stored) {
    std::string& full = home.full_form;
    textual_full_form_into(home.given, stored, full);
    if (std::optional<std::string> place = place_below(home.given, full))
        return place;
    if (!home.resolved_looked_up) {
        home.resolved_looked_up = true;
        home.resolved = real_path(home.given);
    }
    if (home.resolved)
        return place_below(*home.resolved, full);
    return std::nullopt;
}

bool written_with_given_home(const home_directory& home, std::string_view stored) {
    std::string full;
    textual_full_form_into(home.given, stored, full);
    return place_below(home.given, full).has_value();
}

}  // namespace updater
