#include "argument_count_rules.h"

#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdlib>

#include "binary_operators.h"
#include "expression_grammar.h"
#include "quoting/result_slots.h"
#include "support/diagnostic_output.h"
#include "unary_operators.h"

namespace evaluator {

evaluation_cursor cursor;

void syntax_error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_error_list(0, 0, dcgettext(nullptr, format, LC_MESSAGES), arguments);
    va_end(arguments);
    std::exit(2);
}

void missing_argument() {
    syntax_error("missing argument after %s", quote_operand(cursor.words[cursor.word_count - 1]));
}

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
                cursor.position = p + 1;
                return !three_operands();
            }
            if (word_at(p) == "(" && word_at(p + 3) == ")") {
                cursor.position = p + 1;
                const bool value = two_operands();
                ++cursor.position;
                return value;
            }
            return parse_expression();
        default:
            return parse_expression();
    }
}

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

}  // namespace evaluator
