// SPDX-License-Identifier: MIT
#include "unary_operators.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "evaluation_cursor.h"
#include "file_times.h"
#include "integer_operands.h"

namespace evaluator {

namespace {

bool file_type_is(const char* path, mode_t type) {
    struct stat64 status;
    return stat64(path, &status) == 0 && (status.st_mode & S_IFMT) == type;
}

bool mode_bit_set(const char* path, mode_t bit) {
    struct stat64 status;
    return stat64(path, &status) == 0 && (status.st_mode & bit) != 0;
}

bool is_symbolic_link(const char* path) {
    struct stat64 status;
    return lstat64(path, &status) == 0 && S_ISLNK(status.st_mode);
}

// Modified since it was last read: the modification time is later than the access time.
bool modified_since_read(const char* path) {
    struct stat64 status;
    return stat64(path, &status) == 0 && later_than(status.st_mtim, status.st_atim);
}

// -O and -G: the file's owner or group against the effective user or group ID.
bool owned_by_effective_id(const char* path, bool group) {
    struct stat64 status;
    if (stat64(path, &status) != 0)
        return false;
    errno = 0;
    const id_t id = group ? getegid() : geteuid();
    if (id == static_cast<id_t>(-1) && errno != 0)
        return false;
    return (group ? status.st_gid : status.st_uid) == id;
}

bool is_terminal_descriptor(const char* operand) {
    const char* number = check_integer(operand);
    errno = 0;
    const long descriptor = std::strtol(number, nullptr, 10);
    // Beyond INT_MAX the number names no descriptor; narrowing it could name a real one.
    if (errno == ERANGE || descriptor < 0 || descriptor > INT_MAX)
        return false;
    return isatty(static_cast<int>(descriptor)) != 0;
}

// Steps over the operator and its operand and returns the operand;
// "missing argument" when no operand follows.
const char* consume_unary_operand() {
    if (cursor.position + 1 >= cursor.word_count)
        missing_argument();
    cursor.position += 2;
    return cursor.words[cursor.position - 1];
}

}  // namespace

bool is_unary_operator(std::string_view word) {
    constexpr std::string_view letters = "GLNOSabcdefghknoprstuwxz";
    return word.size() >= 2 && letters.find(word[1]) != std::string_view::npos;
}

bool evaluate_unary() {
    const char letter = word_at(cursor.position)[1];
    // A unary "-o" has no test; it is left in place for the grammar to read as "-o".
    if (letter == 'o' || !is_unary_operator(word_at(cursor.position)))
        return false;
    const char* operand = consume_unary_operand();
    struct stat64 status;
    switch (letter) {
        case 'a':
        case 'e':
            return stat64(operand, &status) == 0;
        case 'f':
            return file_type_is(operand, S_IFREG);
        case 'd':
            return file_type_is(operand, S_IFDIR);
        case 'b':
            return file_type_is(operand, S_IFBLK);
        case 'c':
            return file_type_is(operand, S_IFCHR);
        case 'p':
            return file_type_is(operand, S_IFIFO);
        case 'S':
            return file_type_is(operand, S_IFSOCK);
        case 'h':
        case 'L':
            return is_symbolic_link(operand);
        case 'g':
            return mode_bit_set(operand, S_ISGID);
        case 'u':
            return mode_bit_set(operand, S_ISUID);
        case 'k':
            return mode_bit_set(operand, S_ISVTX);
        case 's':
            return stat64(operand, &status) == 0 && status.st_size > 0;
        case 'r':
            return euidaccess(operand, R_OK) == 0;
        case 'w':
            return euidaccess(operand, W_OK) == 0;
        case 'x':
            return euidaccess(operand, X_OK) == 0;
        case 'O':
            return owned_by_effective_id(operand, false);
        case 'G':
            return owned_by_effective_id(operand, true);
        case 'N':
            return modified_since_read(operand);
        case 't':
            return is_terminal_descriptor(operand);
        case 'n':
            return *operand != '\0';
        case 'z':
            return *operand == '\0';
        default:
            return false;
    }
}

}  // namespace evaluator
