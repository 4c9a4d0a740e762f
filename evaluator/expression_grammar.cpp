// SPDX-License-Identifier: MIT
#include "expression_grammar.h"

#include <string_view>

#include "argument_count_rules.h"
#include "binary_operators.h"
#include "evaluation_cursor.h"
#include "quoting/result_slots.h"
#include "stack_depth_guard.h"
#include "unary_operators.h"

namespace evaluator {

namespace {

// The furthest word after a group's first word that may close the group.
constexpr int group_lookahead = 4;

// Consumes one word, true unless it is empty, so "0" is true. The caller must ensure that a word
// is left.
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

// Steps over the "(", has evaluate_by_count read the group and then insists on a ")" where reading
// stopped.
bool parenthesis_group() {
    if (!stack_room_left())
        syntax_error("parentheses nested too deeply");
    const int first = ++cursor.position;
    if (first >= cursor.word_count)
        missing_argument();
    int n = cursor.word_count - first;
    if (first + 1 < cursor.word_count) {
        // The search starts at the second word, so a ")" in first place is taken as an operand. In
        // "( a = b )" the ")" is at offset 3, giving n = 3. In "( a = b -a c )" it is at offset 5,
        // out of reach, so n stays 6, the ")" included.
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
        // Separate slots, because both quoted texts must exist at once for this message.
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
    // The length form needs four words, as in "-l abc -eq 3", where the operator is two places
    // after "-l". It is tried before the plain form.
    if (left >= 4 && word.starts_with('-')) {
        if (word == "-l" && is_binary_operator(word_at(p + 2)))
            return evaluate_binary(true);
        if (is_binary_operator(word_at(p + 1)))
            return evaluate_binary(false);
        return dash_rule();
    }
    // With exactly three words left a leading dash does not matter: "-f = x" compares two strings.
    if (left >= 3 && is_binary_operator(word_at(p + 1)))
        return evaluate_binary(false);
    return dash_or_string_rule();
}

bool term() {
    bool invert = false;
    // Each "!" flips the result, so "! ! a" equals "a". The check after each step guarantees
    // term_body a word to read.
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
        // Any other word, such as the ")" of an enclosing group, is left unread for the caller to
        // accept or reject.
        if (word_at(cursor.position) != "-o")
            return or_value;
        ++cursor.position;
    }
}

}  // namespace evaluator
