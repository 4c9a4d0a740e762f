// SPDX-License-Identifier: MIT
#include "binary_operators.h"

#include <sys/stat.h>

#include <array>
#include <cstring>

#include "evaluation_cursor.h"
#include "file_times.h"
#include "integer_operands.h"

namespace evaluator {

namespace {

// Evaluates one comparison of two operands, read from the shared cursor. evaluate_binary finds the
// operator word, looks it up in a table of spellings and hands the operands to the integer or file
// comparison, or compares them as strings itself. For integer operators, a word marked with "-l"
// stands for its byte length. A comparison that returns leaves the cursor past its words, while an
// invalid integer ends the program. The operator word must have passed is_binary_operator first,
// because the lookup result is used without a null check.
enum class binary_operator {
    equal,
    not_equal,
    integer_equal,
    integer_not_equal,
    less,
    less_or_equal,
    greater,
    greater_or_equal,
    newer,
    older,
    same_file,
};

struct operator_word {
    std::string_view word;
    binary_operator op;
};

constexpr std::array<operator_word, 12> operator_words = {{
    {"=", binary_operator::equal},
    {"==", binary_operator::equal},
    {"!=", binary_operator::not_equal},
    {"-eq", binary_operator::integer_equal},
    {"-ne", binary_operator::integer_not_equal},
    {"-lt", binary_operator::less},
    {"-le", binary_operator::less_or_equal},
    {"-gt", binary_operator::greater},
    {"-ge", binary_operator::greater_or_equal},
    {"-nt", binary_operator::newer},
    {"-ot", binary_operator::older},
    {"-ef", binary_operator::same_file},
}};

// Returns a pointer into the constant table, valid for the whole run, or null for a word that is
// not there.
const operator_word* find_operator(std::string_view word) {
    for (const operator_word& candidate : operator_words) {
        if (word == candidate.word)
            return &candidate;
    }
    return nullptr;
}

// The operand as a checked integer: its byte length in "-l" form, otherwise the validated word.
checked_integer integer_text(const char* word, bool is_length, char (&buffer)[length_text_size]) {
    if (!is_length)
        return check_integer_operand(word);
    const char* digits = length_as_decimal(std::strlen(word), buffer);
    // The digits end just before the null byte in the buffer's last place, so the count is the
    // distance between the two: length 3 puts "3" at index 19 and gives 20 - 19 = 1.
    return {digits, static_cast<std::size_t>(buffer + length_text_size - 1 - digits)};
}

// The order of the two integer operands; the left one is validated first.
int compare_integers(bool left_is_length, bool right_is_length, int op_index) {
    // Two buffers, since both operands can be lengths and each result points into its own buffer
    // until the comparison is done.
    char left_buffer[length_text_size];
    char right_buffer[length_text_size];
    const checked_integer left =
        integer_text(cursor.words[op_index - 1], left_is_length, left_buffer);
    const checked_integer right = integer_text(cursor.words[op_index + (right_is_length ? 2 : 1)],
                                               right_is_length, right_buffer);
    // evaluate_binary has already stepped once for each "-l", so three more words cover the left
    // operand, the operator and the right operand.
    cursor.position += 3;
    return compare_checked_integers(left, right);
}

// A file that cannot be examined decides the comparison instead of raising an error.
bool compare_files(binary_operator op, const char* left, const char* right) {
    struct stat64 left_status;
    struct stat64 right_status;
    const bool left_found = stat64(left, &left_status) == 0;
    if (op == binary_operator::same_file) {
        return left_found && stat64(right, &right_status) == 0 &&
               left_status.st_dev == right_status.st_dev &&
               left_status.st_ino == right_status.st_ino;
    }
    // A missing left file is not newer, even when the right one is missing too, but an existing
    // file is newer than a missing one. Equal time stamps make both "-nt" and "-ot" false.
    if (op == binary_operator::newer) {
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

// Files are compared by their status only, so an operand in "-l" form has no meaning.
[[noreturn]] void refuse_length_form(binary_operator op) {
    // No case needs a break because syntax_error does not return.
    switch (op) {
        case binary_operator::newer:
            syntax_error("-nt does not accept -l");
        case binary_operator::older:
            syntax_error("-ot does not accept -l");
        default:
            syntax_error("-ef does not accept -l");
    }
}

}  // namespace

bool is_binary_operator(std::string_view word) {
    return find_operator(word) != nullptr;
}

bool evaluate_binary(bool left_is_length) {
    if (left_is_length)
        ++cursor.position;
    const int op_index = cursor.position + 1;
    bool right_is_length = false;
    // A "-l" is a marker only if another word follows it: in "abc = -l" op_index is 2 and
    // word_count is 4, so "-l" is itself the right operand.
    if (op_index < cursor.word_count - 2 && word_at(op_index + 1) == "-l") {
        right_is_length = true;
        ++cursor.position;
    }
    // The grammar calls this only once is_binary_operator has accepted the word.
    const binary_operator op = find_operator(word_at(op_index))->op;
    switch (op) {
        case binary_operator::integer_equal:
            return compare_integers(left_is_length, right_is_length, op_index) == 0;
        case binary_operator::integer_not_equal:
            return compare_integers(left_is_length, right_is_length, op_index) != 0;
        case binary_operator::less:
            return compare_integers(left_is_length, right_is_length, op_index) < 0;
        case binary_operator::less_or_equal:
            return compare_integers(left_is_length, right_is_length, op_index) <= 0;
        case binary_operator::greater:
            return compare_integers(left_is_length, right_is_length, op_index) > 0;
        case binary_operator::greater_or_equal:
            return compare_integers(left_is_length, right_is_length, op_index) >= 0;
        case binary_operator::newer:
        case binary_operator::older:
        case binary_operator::same_file:
            if (left_is_length || right_is_length)
                refuse_length_form(op);
            cursor.position += 3;
            return compare_files(op, cursor.words[op_index - 1], cursor.words[op_index + 1]);
        case binary_operator::equal:
        case binary_operator::not_equal:
            break;
    }
    // Compared by position: a "-l" word shifts them (-l abc = abc compares abc with abc).
    const bool equal = word_at(cursor.position) == word_at(cursor.position + 2);
    cursor.position += 3;
    // The inequality inverts the result for "!=" alone: two equal words give true != true, which
    // is false.
    return equal != (op == binary_operator::not_equal);
}

}  // namespace evaluator
