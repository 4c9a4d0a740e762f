// SPDX-License-Identifier: MIT
#include "example_extraction.h"

#include <algorithm>
#include <optional>
#include <regex>

namespace docs_testing {

namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::string_view trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string place(const std::string& name, std::size_t index) {
    return name + ":" + std::to_string(index + 1);
}

// The words after "example" in a marker; a problem for a word it does not know.
bool apply_options(std::string_view words, example& e, std::string& problem) {
    while (!(words = trimmed(words)).empty()) {
        std::string_view word = words.substr(0, words.find_first_of(" \t"));
        words.remove_prefix(word.size());
        if (word == "new-account") {
            e.new_account = true;
        } else if (word.starts_with("files=")) {
            word.remove_prefix(6);
            while (!word.empty()) {
                std::string_view file = word.substr(0, word.find(','));
                e.files.emplace_back(file);
                word.remove_prefix(std::min(word.size(), file.size() + 1));
            }
        } else {
            problem = "unknown marker word \"" + std::string(word) + "\"";
            return false;
        }
    }
    return true;
}

// Splits a transcript into its steps; none when the block has no command line.
std::optional<std::string> read_transcript(example& e) {
    bool any_command = false;
    for (const std::string& line : e.lines)
        any_command = any_command || line.starts_with("$ ");
    if (!any_command)
        return std::nullopt;
    if (!e.lines.front().starts_with("$ "))
        return "a transcript begins with output before its first command";
    bool continued = false;
    for (const std::string& line : e.lines) {
        if (line.starts_with("$ ")) {
            e.steps.push_back({line.substr(2), ""});
        } else if (continued || line.starts_with("> ")) {
            e.steps.back().command += "\n" + (continued ? line : line.substr(2));
        } else {
            e.steps.back().output += line + "\n";
        }
        continued = e.steps.back().output.empty() && line.ends_with('\\');
    }
    return std::nullopt;
}

void finish(example e, extraction& result) {
    while (!e.lines.empty() && trimmed(e.lines.back()).empty())
        e.lines.pop_back();
    if (e.lines.empty()) {
        result.problems.push_back(e.where + ": the marker is followed by no code block");
        return;
    }
    if (std::optional<std::string> problem = read_transcript(e)) {
        result.problems.push_back(e.where + ": " + *problem);
        return;
    }
    result.examples.push_back(std::move(e));
}

void check_unmarked(const std::string& where, const std::vector<std::string>& block,
                    extraction& result) {
    for (const std::string& line : block)
        if (runs_a_program(line)) {
            std::string problem = where;
            problem += ": a block that runs a program has no marker: ";
            problem += line;
            result.problems.push_back(std::move(problem));
            return;
        }
}

std::size_t indentation(std::string_view line) {
    std::size_t spaces = line.find_first_not_of(' ');
    return spaces == std::string_view::npos ? line.size() : spaces;
}

// What a reader of the page sees for one line of an .EX block: none for an escape or a request
// this reader does not know, which would say nothing reliable about the page.
std::optional<std::string> roff_text(std::string_view line) {
    if (line.starts_with('.') || line.starts_with('\''))
        return std::nullopt;
    static const std::vector<std::pair<std::string_view, std::string_view>> named = {
        {"aq", "'"}, {"rs", "\\"},     {"dq", "\""},     {"ga", "`"},     {"ti", "~"},
        {"ha", "^"}, {"oq", "\u2018"}, {"cq", "\u2019"}, {"->", "\u2192"}};
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            text += line[i];
            continue;
        }
        if (++i == line.size())
            return std::nullopt;
        char c = line[i];
        if (c == '-' || c == '\\') {
            text += c;
        } else if (c == 'e') {
            text += '\\';
        } else if (c == '&') {
        } else if (c == 'f' && i + 1 < line.size() &&
                   std::string_view("BIRP").find(line[i + 1]) != std::string_view::npos) {
            ++i;
        } else if (c == '(' && i + 2 < line.size()) {
            std::string_view code = line.substr(i + 1, 2);
            auto found = std::find_if(named.begin(), named.end(),
                                      [&](const auto& entry) { return entry.first == code; });
            if (found == named.end())
                return std::nullopt;
            text += found->second;
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return text;
}

}  // namespace

extraction markdown_examples(const std::string& name, std::string_view text) {
    static const std::regex marker(R"(\s*<!-- example(( [^ ].*)?) -->\s*)");
    extraction result;
    std::vector<std::string_view> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::match_results<std::string_view::const_iterator> match;
        bool marked = std::regex_match(lines[i].begin(), lines[i].end(), match, marker);
        // An indented block begins after a blank line.
        bool starts_block = !marked && indentation(lines[i]) >= 4 && !trimmed(lines[i]).empty() &&
                            (i == 0 || trimmed(lines[i - 1]).empty());
        if (!marked && !starts_block)
            continue;
        example e;
        std::string problem;
        if (marked && !apply_options(match.str(1), e, problem)) {
            result.problems.push_back(place(name, i) + ": " + problem);
            continue;
        }
        std::size_t first = marked ? i + 1 : i;
        while (marked && first < lines.size() && trimmed(lines[first]).empty())
            ++first;
        std::size_t indent = first < lines.size() ? indentation(lines[first]) : 0;
        e.where = place(name, first);
        std::size_t end = first;
        while (indent >= 4 && end < lines.size() &&
               (trimmed(lines[end]).empty() || indentation(lines[end]) >= indent)) {
            std::string_view line = lines[end++];
            e.lines.emplace_back(line.substr(std::min(indent, line.size())));
        }
        if (marked)
            finish(std::move(e), result);
        else
            check_unmarked(e.where, e.lines, result);
        if (end > i + 1)
            i = end - 1;
    }
    return result;
}

extraction roff_examples(const std::string& name, std::string_view text) {
    static const std::regex marker(R"(\.\\" example(( [^ ].*)?))");
    extraction result;
    std::vector<std::string_view> lines = split_lines(text);
    std::optional<example> pending;
    std::size_t marker_line = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        std::match_results<std::string_view::const_iterator> match;
        if (std::regex_match(line.begin(), line.end(), match, marker)) {
            example e;
            std::string problem;
            if (!apply_options(match.str(1), e, problem))
                result.problems.push_back(place(name, i) + ": " + problem);
            else
                pending = std::move(e);
            marker_line = i;
            continue;
        }
        if (line != ".EX") {
            // Only paragraph and indentation requests may stand between a marker and its block.
            if (pending && line != ".PP" && line != ".RS") {
                result.problems.push_back(place(name, marker_line) +
                                          ": the marker is followed by no .EX block");
                pending.reset();
            }
            continue;
        }
        bool marked = pending.has_value();
        example e = marked ? std::move(*pending) : example{};
        pending.reset();
        e.where = place(name, i + 1);
        bool readable = true;
        for (++i; i < lines.size() && lines[i] != ".EE"; ++i) {
            std::optional<std::string> shown = roff_text(lines[i]);
            if (!shown) {
                result.problems.push_back(place(name, i) +
                                          ": cannot tell how this shows: " + std::string(lines[i]));
                readable = false;
                continue;
            }
            e.lines.push_back(std::move(*shown));
        }
        if (readable && marked)
            finish(std::move(e), result);
        else if (readable)
            check_unmarked(e.where, e.lines, result);
    }
    if (pending)
        result.problems.push_back(place(name, marker_line) +
                                  ": the marker is followed by no .EX block");
    return result;
}

bool runs_a_program(std::string_view line) {
    static const std::regex command(
        R"((^|[;&|(]|\$\(|\b(if|then|else|do|exec|env|xargs|-exec|sudo|!)\s)\s*)"
        R"((xdg-homeplaces-update|xdg-homeplaces-dir|scripthost|test|\[)(\s|$|\)))");
    if (line.starts_with("$ ") || line.starts_with("> "))
        line.remove_prefix(2);
    return std::regex_search(line.begin(), line.end(), command);
}

}  // namespace docs_testing
