// SPDX-License-Identifier: MIT
/* The least a correct run of `test` must do, for the expressions the bench gives it: the locale
 * and the catalogue binding, the operands compared, the status query of a file test, integers
 * validated and compared as text, and a diagnostic that names its operand between the locale's
 * quotation marks, byte for byte what `test` writes; at exit both standard streams closed. No
 * stdio, no heap. An operand that would need escaping in a diagnostic ends it with status 3,
 * which fails the bench. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <langinfo.h>
#include <libintl.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char** words;
static int count, at;
static const char* program;

static _Noreturn void finish(int status) {
    if (close(1) != 0 || close(2) != 0)
        _exit(2);
    _exit(status);
}

static void put(char* line, size_t* used, const char* text) {
    size_t length = strlen(text);
    if (*used + length >= 4096)
        _exit(3);
    memcpy(line + *used, text, length);
    *used += length;
}

/* The quotation mark of the message ID from the catalogue, else from the character set. */
static const char* quote_mark(const char* id) {
    const char* translated = dcgettext(NULL, id, LC_MESSAGES);
    if (translated != id)
        return translated;
    static int alias_looked_for;
    if (!alias_looked_for) {
        /* The character-set alias file, looked for once as `test` does. */
        const char* directory = getenv("CHARSETALIASDIR");
        if (directory == NULL || *directory == '\0')
            directory = CHARSET_ALIAS_DIR;
        char path[4096];
        size_t used = 0;
        put(path, &used, directory);
        put(path, &used, "/charset.alias");
        path[used] = '\0';
        int descriptor = open(path, O_RDONLY | O_NOFOLLOW);
        if (descriptor >= 0)
            _exit(3);
        alias_looked_for = 1;
    }
    const char* charset = nl_langinfo(CODESET);
    if (strcmp(charset, "UTF-8") == 0)
        return id[0] == '`' ? "\xe2\x80\x98" : "\xe2\x80\x99";
    return "'";
}

static _Noreturn void invalid_integer(const char* word) {
    for (const char* c = word; *c != '\0'; ++c)
        if (*c < 0x20 || *c > 0x7e || *c == '\'' || *c == '\\')
            _exit(3);
    const char* format = dcgettext(NULL, "invalid integer %s", LC_MESSAGES);
    const char* hole = strstr(format, "%s");
    if (hole == NULL)
        _exit(3);
    char line[4096];
    size_t used = 0;
    put(line, &used, program);
    put(line, &used, ": ");
    if (used + (size_t)(hole - format) >= sizeof line)
        _exit(3);
    memcpy(line + used, format, (size_t)(hole - format));
    used += (size_t)(hole - format);
    put(line, &used, quote_mark("`"));
    put(line, &used, word);
    put(line, &used, quote_mark("'"));
    put(line, &used, hole + 2);
    put(line, &used, "\n");
    if (write(2, line, used) != (ssize_t)used)
        finish(2);
    finish(2);
}

/* The digits of an integer word after its sign, or null; leading zeros dropped. */
static const char* integer_digits(const char* word, int* negative, size_t* length) {
    while (*word == ' ' || *word == '\t')
        ++word;
    *negative = *word == '-';
    if (*word == '-' || *word == '+')
        ++word;
    size_t digits = strspn(word, "0123456789");
    if (digits == 0)
        return NULL;
    const char* end = word + digits;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return NULL;
    while (digits > 1 && *word == '0') {
        ++word;
        --digits;
    }
    *length = digits;
    return word;
}

static int compare_integers(const char* left, const char* right) {
    int a_negative, b_negative;
    size_t a_length, b_length;
    const char* a = integer_digits(left, &a_negative, &a_length);
    if (a == NULL)
        invalid_integer(left);
    const char* b = integer_digits(right, &b_negative, &b_length);
    if (b == NULL)
        invalid_integer(right);
    int a_zero = a_length == 1 && *a == '0', b_zero = b_length == 1 && *b == '0';
    int a_sign = a_zero ? 0 : a_negative ? -1 : 1, b_sign = b_zero ? 0 : b_negative ? -1 : 1;
    if (a_sign != b_sign)
        return a_sign - b_sign;
    int magnitude = a_length != b_length ? (a_length > b_length ? 1 : -1) : memcmp(a, b, a_length);
    return a_sign < 0 ? -magnitude : magnitude;
}

static int is(const char* word) {
    return at < count && strcmp(words[at], word) == 0;
}

static int expression(void);

static int primary(void) {
    if (at >= count)
        _exit(3);
    if (is("!")) {
        ++at;
        return !primary();
    }
    if (is("(")) {
        ++at;
        int value = expression();
        if (!is(")"))
            _exit(3);
        ++at;
        return value;
    }
    if (count - at >= 3) {
        const char* op = words[at + 1];
        {
            const char* left = words[at];
            const char* right = words[at + 2];
            if (strcmp(op, "=") == 0 || strcmp(op, "!=") == 0) {
                at += 3;
                return (strcmp(left, right) == 0) == (op[0] == '=');
            }
            if (op[0] == '-' && op[1] != '\0' && op[2] != '\0' && op[3] == '\0') {
                int order;
                if (strcmp(op, "-lt") == 0) {
                    order = compare_integers(left, right);
                    at += 3;
                    return order < 0;
                }
                if (strcmp(op, "-eq") == 0) {
                    order = compare_integers(left, right);
                    at += 3;
                    return order == 0;
                }
            }
        }
    }
    const char* word = words[at];
    if (word[0] == '-' && word[1] != '\0' && word[2] == '\0' && at + 1 < count) {
        const char* operand = words[at + 1];
        at += 2;
        if (word[1] == 'n')
            return operand[0] != '\0';
        if (word[1] == 'z')
            return operand[0] == '\0';
        if (word[1] == 'f') {
            struct stat status;
            return stat(operand, &status) == 0 && S_ISREG(status.st_mode);
        }
        _exit(3);
    }
    ++at;
    return word[0] != '\0';
}

static int conjunction(void) {
    int value = primary();
    while (is("-a")) {
        ++at;
        value = primary() && value;
    }
    return value;
}

static int expression(void) {
    int value = conjunction();
    while (is("-o")) {
        ++at;
        value = conjunction() || value;
    }
    return value;
}

int main(int argc, char** argv) {
    program = argv[0];
    setlocale(LC_ALL, "");
    bindtextdomain("brindle", BRINDLE_LOCALE_DIR);
    textdomain("brindle");
    words = argv + 1;
    count = argc - 1;
    int value = count == 0 ? 0 : expression();
    if (at != count)
        _exit(3);
    finish(value ? 0 : 1);
}
