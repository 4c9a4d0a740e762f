// SPDX-License-Identifier: MIT
#include "steps/name_localisation.h"

#include <iconv.h>
#include <libintl.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <optional>
#include <vector>

namespace updater {

namespace {

// A translation names one folder in the place of its component, never one above or beside it.
bool is_one_component(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

std::string translate_components(std::string_view path, const component_translator& translate) {
    std::string result;
    std::string component;
    std::size_t i = 0;
    while (i < path.size()) {
        bool separator_seen = false;
        if (path[i] == '/') {
            while (i < path.size() && path[i] == '/')
                ++i;
            separator_seen = true;
            if (i == path.size()) {
                result += '/';
                break;
            }
        }
        std::size_t end = path.find('/', i);
        if (end == std::string_view::npos)
            end = path.size();
        component.assign(path.substr(i, end - i));
        if (separator_seen)
            result += '/';
        const std::string_view translation = translate(component);
        result += is_one_component(translation) ? translation : std::string_view(component);
        i = end;
    }
    return result;
}

std::string translate_components(std::string_view path) {
    return translate_components(path, [](const std::string& component) {
        return std::string_view(dcgettext(nullptr, component.c_str(), LC_MESSAGES));
    });
}

namespace {

// One whole conversion into `output`: the text, then the return to the initial state.
bool convert_into(iconv_t converter, std::string_view text, std::vector<char>& output,
                  std::size_t& converted) {
    // Start from the initial shift state, whatever an earlier attempt left behind.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out = output.data();
    std::size_t out_left = output.size() - 1;  // room for the terminator
    if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) ||
        iconv(converter, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1)) {
        return false;
    }
    converted = static_cast<std::size_t>(out - output.data());
    return true;
}

std::optional<std::string> convert_name(iconv_t converter, std::string_view text) {
    std::vector<char> output(text.size() + 1);
    std::size_t converted = 0;
    while (!convert_into(converter, text, output, converted)) {
        if (errno != E2BIG) {
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
            return std::nullopt;
        }
        output.resize(output.size() * 2);
    }
    std::string_view result(output.data(), converted);
    // A path cannot hold a NUL byte: the name ends at the first one.
    return std::string(result.substr(0, result.find('\0')));
}

// Whether `converted` has the components of `name` where it has '/', ".", ".." or an empty one.
bool same_components(std::string_view name, std::string_view converted) {
    auto next = [](std::string_view& path) {
        const std::size_t slash = path.find('/');
        std::string_view component = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        return component;
    };
    const bool both_rooted = name.starts_with('/') == converted.starts_with('/');
    if (!both_rooted || std::count(name.begin(), name.end(), '/') !=
                            std::count(converted.begin(), converted.end(), '/'))
        return false;
    while (!name.empty() || !converted.empty()) {
        const std::string_view one = next(name), other = next(converted);
        if (!is_one_component(other) && one != other)
            return false;
    }
    return true;
}

}  // namespace

step_result open_name_converter(run_state& run) {
    iconv_t converter = iconv_open(run.encoding_name->c_str(), "UTF-8");
    if (reinterpret_cast<std::intptr_t>(converter) == -1)
        return run_end{end_reason::unknown_encoding, *run.encoding_name};
    run.name_converter = converter;
    return std::nullopt;
}

std::string in_filename_encoding(const std::optional<iconv_t>& converter, std::string name) {
    if (!converter)
        return name;
    // A name the target encoding cannot hold is used in UTF-8, and so is one that the
    // encoding would turn into other components than the name's own.
    std::optional<std::string> converted = convert_name(*converter, name);
    if (!converted || !same_components(name, *converted))
        return name;
    return std::move(*converted);
}

std::string translate_default_path(const std::optional<iconv_t>& converter,
                                   std::string_view default_path) {
    return in_filename_encoding(converter, translate_components(default_path));
}

}  // namespace updater
