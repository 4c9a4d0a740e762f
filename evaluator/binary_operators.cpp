#include "binary_operators.h"

#include <sys/stat.h>

#include <array>
#include <cstring>

#include "argument_count_rules.h"
#include "file_times.h"
#include "integer_operands.h"
#include "quoting/result_slots.h"

namespace evaluator {

namespace {

constexpr std::array<std::string_view, 12> operator_words = {
    "=", "==", "!=", "-eq", "-ne", "-lt", "-le", "-gt", "-ge", "-nt", "-ot", "-ef"};

// The operand as number text: its byte length in "-l" form, otherwise the validated word.
const char* integer_text(const char* word, bool is_length, char (&buffer)[length_text_size]) {
    if (is_length)
        return length_as_decimal(std::strlen(word), buffer);
    return check_integer(word);
}

bool compare_integers(std::string_view op, bool left_is_length, bool right_is_length,
                      int op_index) {
    char left_buffer[length_text_size];
    char right_buffer[length_text_size];
    const char* left = integer_text(cursor.words[op_index - 1], left_is_length, left_buffer);
    const char* right = integer_text(cursor.words[op_index + (right_is_length ? 2 : 1)],
                                     right_is_length, right_buffer);
    const int order = compare_integer_strings(left, right);
    cursor.position += 3;
    if (op == "-eq")
        return order == 0;
    if (op == "-ne")
        return order != 0;
    if (op == "-lt")
        return order < 0;
    if (op == "-le")
        return order <= 0;
    if (op == "-gt")
        return order > 0;
    return order >= 0;
}

// A file that cannot be examined decides the comparison instead of raising an error.
bool compare_files(std::string_view op, const char* left, const char* right) {
    struct stat64 left_status;
    struct stat64 right_status;
    const bool left_found = stat64(left, &left_status) == 0;
    if (op == "-ef") {
        return left_found && stat64(right, &right_status) == 0 &&
               left_status.st_dev == right_status.st_dev &&
               left_status.st_ino == right_status.st_ino;
    }
    if (op == "-nt") {
        if (!left_found)
            return false;
        if (stat64(right, &right_status) != 0)
            return true;
        return later_than(left_status.st_mtim, right_status.st_mtim);
    }
    if (stat64(right, &right_status) != 0)
        return false;
    if (!left_found)
        return true;
    return later_than(right_status.st_mtim, left_status.st_mtim);
}

}  // namespace

bool is_binary_operator(std::string_view word) {
    for (const std::string_view candidate : operator_words) {
        if (word == candidate)
            return true;
    }
    return false;
}

bool evaluate_binary(bool left_is_length) {
    if (left_is_length)
        ++cursor.position;
    const int op_index = cursor.position + 1;
    bool right_is_length = false;
    if (op_index < cursor.word_count - 2 && word_at(op_index + 1) == "-l") {
        right_is_length = true;
        ++cursor.position;
    }
    const std::string_view op = word_at(op_index);
    if (op == "-eq" || op == "-ne" || op == "-lt" || op == "-le" || op == "-gt" || op == "-ge")
        return compare_integers(op, left_is_length, right_is_length, op_index);
    if (op == "-nt" || op == "-ot" || op == "-ef") {
        cursor.position += 3;
        const bool has_length = left_is_length || right_is_length;
        if (has_length && op == "-nt")
            syntax_error("-nt does not accept -l");
        if (has_length && op == "-ot")
            syntax_error("-ot does not accept -l");
        if (has_length)
            syntax_error("-ef does not accept -l");
        return compare_files(op, cursor.words[op_index - 1], cursor.words[op_index + 1]);
    }
    if (op == "=" || op == "==" || op == "!=") {
        // Compared by position: a "-l" word shifts them (-l abc = abc compares abc with abc).
        const bool equal = word_at(cursor.position) == word_at(cursor.position + 2);
        cursor.position += 3;
        return op == "!=" ? !equal : equal;
    }
    syntax_error("%s: unknown binary operator", quote_operand(cursor.words[op_index]));
}

}  // namespace evaluator
