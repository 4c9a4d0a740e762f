#include "expression_grammar.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "argument_count_rules.h"
#include "binary_operators.h"
#include "quoting/result_slots.h"
#include "unary_operators.h"

namespace evaluator {

namespace {

// The furthest word after a group's first word that may close the group.
constexpr int group_lookahead = 4;

bool string_rule() {
    return !word_at(cursor.position++).empty();
}

// Two-character words are unary operators or errors; "-" and longer dash words are strings.
bool dash_rule() {
    const std::string_view word = word_at(cursor.position);
    if (word.size() != 2)
        return string_rule();
    if (!is_unary_operator(word))
        syntax_error("%s: unary operator expected", quote_operand(cursor.words[cursor.position]));
    return evaluate_unary();
}

bool dash_or_string_rule() {
    return word_at(cursor.position).starts_with('-') ? dash_rule() : string_rule();
}

// Where the stack begins: just above the argument and environment strings, which the system
// places at its top with only the program's file name (at most a path's length) above them.
std::uintptr_t stack_top() {
    auto end_of = [](const char* text) {
        return reinterpret_cast<std::uintptr_t>(text) + std::strlen(text);
    };
    std::uintptr_t top = end_of(cursor.words[cursor.word_count - 1]);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        top = std::max(top, end_of(*entry));
    return top + 2 * 4096;
}

// Each group recurses, so a deep enough nest would overflow the stack: refuse it while the error
// path still has room below. Without a stack limit there is nothing to refuse.
bool stack_room_left() {
    constexpr std::uintptr_t error_path_room = 64 * 1024;
    static bool measured = false;
    static std::uintptr_t lowest_frame = 0;
    if (!measured) {
        measured = true;
        rlimit limit{};
        const std::uintptr_t top = stack_top();
        if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            limit.rlim_cur < top)
            lowest_frame = top - limit.rlim_cur + error_path_room;
    }
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) >= lowest_frame;
}

bool parenthesis_group() {
    if (!stack_room_left())
        syntax_error("parentheses nested too deeply");
    const int first = ++cursor.position;
    if (first >= cursor.word_count)
        missing_argument();
    int n = cursor.word_count - first;
    if (first + 1 < cursor.word_count) {
        for (int offset = 1; offset <= group_lookahead && first + offset < cursor.word_count;
             ++offset) {
            if (word_at(first + offset) == ")") {
                n = offset;
                break;
            }
        }
    } else {
        n = 1;
    }
    const bool value = evaluate_by_count(n);
    if (cursor.position >= cursor.word_count)
        syntax_error("%s expected", quote_operand(")"));
    if (word_at(cursor.position) != ")") {
        syntax_error("%s expected, found %s", quote_operand_n(0, ")"),
                     quote_operand_n(1, cursor.words[cursor.position]));
    }
    ++cursor.position;
    return value;
}

// A binary operator in second place wins over a unary operator in first place.
bool term_body() {
    const int p = cursor.position;
    const std::string_view word = word_at(p);
    const int left = words_left();
    if (word == "(")
        return parenthesis_group();
    if (left >= 4 && word.starts_with('-')) {
        if (word == "-l" && is_binary_operator(word_at(p + 2)))
            return evaluate_binary(true);
        if (is_binary_operator(word_at(p + 1)))
            return evaluate_binary(false);
        return dash_rule();
    }
    if (left >= 3 && is_binary_operator(word_at(p + 1)))
        return evaluate_binary(false);
    return dash_or_string_rule();
}

bool term() {
    bool invert = false;
    while (word_at(cursor.position) == "!") {
        if (++cursor.position >= cursor.word_count)
            missing_argument();
        invert = !invert;
    }
    return term_body() != invert;
}

}  // namespace

bool parse_expression() {
    bool or_value = false;
    for (;;) {
        if (cursor.position >= cursor.word_count)
            missing_argument();
        bool and_value = true;
        for (;;) {
            // No short cut: every term is read and evaluated.
            and_value = term() && and_value;
            if (cursor.position >= cursor.word_count)
                return or_value || and_value;
            if (word_at(cursor.position) != "-a")
                break;
            if (++cursor.position >= cursor.word_count)
                missing_argument();
        }
        or_value = or_value || and_value;
        if (word_at(cursor.position) != "-o")
            return or_value;
        ++cursor.position;
    }
}

}  // namespace evaluator
