// SPDX-License-Identifier: MIT
#include "argument_count_rules.h"

#include "binary_operators.h"
#include "evaluation_cursor.h"
#include "expression_grammar.h"
#include "quoting/result_slots.h"
#include "unary_operators.h"

namespace evaluator {

namespace {

// Judges the two words at the cursor: "!" negates the non-empty test of the second, and a dash
// with one letter goes to evaluate_unary, which starts from the unmoved cursor. No return follows
// the last call, so missing_argument must not come back.
bool two_operands() {
    const int p = cursor.position;
    const std::string_view first = word_at(p);
    if (first.starts_with('!')) {
        if (first.size() != 1)
            missing_argument();
        cursor.position = p + 2;
        return word_at(p + 1).empty();
    }
    if (first.size() == 2 && first[0] == '-') {
        if (!is_unary_operator(first))
            syntax_error("%s: unary operator expected", quote_operand(cursor.words[p]));
        return evaluate_unary();
    }
    missing_argument();
}

bool three_operands() {
    const int p = cursor.position;
    // The middle word is tested first, so with "=" as a binary operator, "! = x" is a comparison
    // and not a negation.
    if (is_binary_operator(word_at(p + 1)))
        return evaluate_binary(false);
    if (word_at(p) == "!") {
        cursor.position = p + 1;
        return !two_operands();
    }
    if (word_at(p) == "(" && word_at(p + 2) == ")") {
        cursor.position = p + 3;
        return !word_at(p + 1).empty();
    }
    if (word_at(p + 1) == "-a" || word_at(p + 1) == "-o")
        return parse_expression();
    syntax_error("%s: binary operator expected", quote_operand(cursor.words[p + 1]));
}

}  // namespace

// Picks the reading by the number of words n, starting at the shared cursor; counts outside 1 to 4
// go to the full grammar.
bool evaluate_by_count(int n) {
    const int p = cursor.position;
    switch (n) {
        case 1:
            cursor.position = p + 1;
            return !word_at(p).empty();
        case 2:
            return two_operands();
        case 3:
            return three_operands();
        case 4:
            if (word_at(p) == "!") {
                // Moving past "!" first matters, since three_operands takes its words from the
                // cursor.
                cursor.position = p + 1;
                return !three_operands();
            }
            if (word_at(p) == "(" && word_at(p + 3) == ")") {
                cursor.position = p + 1;
                const bool value = two_operands();
                // Steps over the ")". With p = 1 and "( ! x )", two_operands starts at 2 and
                // leaves the cursor at 4, and this makes it 5.
                ++cursor.position;
                return value;
            }
            return parse_expression();
        default:
            return parse_expression();
    }
}

}  // namespace evaluator
