// SPDX-License-Identifier: MIT
/* The least a run of `test` must do: the locale, the catalogue binding and, at exit, the closing
 * of both standard streams. Given "A -lt B" or "A -eq B" it also validates both integers and
 * compares them as text, and names an invalid one in a diagnostic as `test` must. */
#define _GNU_SOURCE
#include <ctype.h>
#include <libintl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void close_streams(void) {
    if (fclose(stdout) != 0 || fclose(stderr) != 0)
        _exit(2);
}

/* The digits of an integer word (after its sign), or null when the word is none. */
static const char* integer_digits(const char* word, int* negative, size_t* length) {
    while (isblank((unsigned char)*word))
        ++word;
    *negative = *word == '-';
    if (*word == '-' || *word == '+')
        ++word;
    size_t digits = strspn(word, "0123456789");
    if (digits == 0)
        return NULL;
    const char* end = word + digits;
    while (isblank((unsigned char)*end))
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

static _Noreturn void invalid_integer(const char* program, const char* word) {
    fprintf(stderr, "%s: ", program);
    fprintf(stderr, dcgettext(NULL, "invalid integer %s", LC_MESSAGES), word);
    fputc('\n', stderr);
    exit(2);
}

/* Negative, zero or positive as a is less than, equal to or greater than b. */
static int compare(const char* a, int a_negative, size_t a_length, const char* b, int b_negative,
                   size_t b_length) {
    int a_zero = a_length == 1 && *a == '0', b_zero = b_length == 1 && *b == '0';
    int a_sign = a_zero ? 0 : a_negative ? -1 : 1, b_sign = b_zero ? 0 : b_negative ? -1 : 1;
    if (a_sign != b_sign)
        return a_sign - b_sign;
    int magnitude = a_length != b_length ? (a_length > b_length ? 1 : -1) : memcmp(a, b, a_length);
    return a_sign < 0 ? -magnitude : magnitude;
}

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    bindtextdomain("brindle", BRINDLE_LOCALE_DIR);
    textdomain("brindle");
    atexit(close_streams);
    if (argc != 4 || (strcmp(argv[2], "-lt") != 0 && strcmp(argv[2], "-eq") != 0))
        exit(0);
    int a_negative, b_negative;
    size_t a_length, b_length;
    const char* a = integer_digits(argv[1], &a_negative, &a_length);
    if (a == NULL)
        invalid_integer(argv[0], argv[1]);
    const char* b = integer_digits(argv[3], &b_negative, &b_length);
    if (b == NULL)
        invalid_integer(argv[0], argv[3]);
    int order = compare(a, a_negative, a_length, b, b_negative, b_length);
    exit(argv[2][1] == 'l' ? order >= 0 : order != 0);
}
