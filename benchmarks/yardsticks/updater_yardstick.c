// SPDX-License-Identifier: MIT
/* A sensible C program for a plain run of xdg-homeplaces-update: the locale and catalogue
 * binding, one password lookup, the settings files looked for and read, the defaults file, the
 * walk of the list's path as every run does it and the lock taken only to write (path_walk.h),
 * the list file with its whole line grammar through stdio (unescaped heap copies kept), each
 * entry matched by a linear search of the defaults, one status query per default's directory,
 * and the escaped rewrite when a directory has gone. Built with DIR_QUERY, the same for
 * xdg-homeplaces-dir NAME: the list's path walked, the list read whole, the first entry of the
 * name printed. A run it does not cover ends with status 3. */
#define _GNU_SOURCE
#ifdef DIR_QUERY
/* The query leaves the updater's own steps unused. */
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <libintl.h>
#include <locale.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Keeps a per-user list of XDG_..._DIR assignments in step with a defaults file and with the
// directories that exist. The updater's main fills defaults before read_list runs, because
// read_list records in each default the index of the first entry of its name. Main then appends
// the defaults left without an entry, empties paths whose directory is gone, and calls write_list
// only after a change. Reader and writer mirror each other: what format_line escapes, unescaped
// and continued_path restore. Both mains set home before a path is built, and parsed blocks live
// until the process ends.
struct assignment {
    char* name;
    char* path;    /* home-relative unless it starts with '/' */
    size_t length; /* of the name */
    ssize_t match; /* a default's first assignment in the list, or -1 */
};

struct assignments {
    struct assignment* items;
    size_t count, room;
};

static const char* home;
// The match of an item in defaults is an index into list, not a pointer, so it stays valid when
// append moves the array.
static struct assignments defaults, list;

static _Noreturn void not_covered(void) {
    exit(3);
}

static void write_text(int descriptor, const char* text) {
    FILE* stream = descriptor == 2 ? stderr : stdout;
    fputs(text, stream);
}

#include "path_walk.h"

static void* need(void* block) {
    if (block == NULL)
        abort();
    return block;
}

// Stores the two pointers without copying the text, so both strings must outlive the list. Room
// grows 0, 16, 32 and so on; a growth can move items, so a pointer into the array must not be kept
// across a call.
static void append(struct assignments* to, char* name, char* path) {
    if (to->count == to->room) {
        to->room = to->room ? 2 * to->room : 16;
        to->items = need(realloc(to->items, to->room * sizeof *to->items));
    }
    to->items[to->count++] = (struct assignment){name, path, strlen(name), -1};
}

static char* joined(const char* a, const char* b, const char* c) {
    size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
    char* text = need(malloc(la + lb + lc + 1));
    memcpy(text, a, la);
    memcpy(text + la, b, lb);
    memcpy(text + la + lb, c, lc + 1);
    return text;
}

// Uses stat, which follows links, so a link to a directory counts as S_IFDIR. A path that cannot
// be queried counts as not of the kind.
static int is_kind(const char* path, mode_t kind) {
    struct stat status;
    return stat(path, &status) == 0 && (status.st_mode & S_IFMT) == kind;
}

static const char* skip_blanks(const char* text) {
    return text + strspn(text, " \t");
}

/* Each place a configuration file may be, per-user first; the found ones in order. */
static size_t config_search(const char* file_name, char** found, size_t room) {
    size_t count = 0;
    const char* config_home = getenv("XDG_CONFIG_HOME");
    char* user = config_home && *config_home ? joined(config_home, "/", file_name)
                                             : joined(home, "/.config/", file_name);
    if (is_kind(user, S_IFREG) && count < room)
        found[count++] = user;
    const char* dirs = getenv("XDG_CONFIG_DIRS");
    // strtok writes into its input, so it works on a copy and leaves the environment alone. It
    // also skips empty parts: "/a::/b" yields /a and /b, and a variable set to nothing yields no
    // directory, whereas an unset one gives /etc/xdg.
    char* rest = strdup(dirs ? dirs : "/etc/xdg");
    for (char* dir = strtok(rest, ":"); dir != NULL; dir = strtok(NULL, ":")) {
        char* candidate = joined(dir, "/", file_name);
        if (is_kind(candidate, S_IFREG) && count < room)
            found[count++] = candidate;
    }
    return count;
}

/* Copies a run of escaped text, dropping each escaping backslash. */
static char* unescaped(const char* text, size_t length, char* into) {
    const char* end = text + length;
    while (text < end) {
        const char* slash = memchr(text, '\\', (size_t)(end - text));
        size_t run = slash ? (size_t)(slash - text) : (size_t)(end - text);
        memcpy(into, text, run);
        into += run;
        text += run;
        // With "a\$b" the run "a" is copied, then "$", and the scan resumes at "b". The character
        // after the backslash is taken unseen, so an escaped backslash does not start another
        // escape. A lone backslash at the very end is kept.
        if (slash && text + 1 < end) {
            *into++ = text[1];
            text += 2;
        } else if (slash) {
            *into++ = *text++;
        }
    }
    *into = '\0';
    // Points at the terminating NUL rather than the start, which lets continued_path work out how
    // many bytes are in use.
    return into;
}

/* The first double quote no backslash escapes, or null. */
static const char* closing_quote(const char* text) {
    for (;;) {
        text += strcspn(text, "\\\"");
        if (*text == '"')
            return text;
        // A backslash as the last character has nothing to escape; stopping here keeps the step of
        // two from jumping over the NUL.
        if (*text == '\0' || text[1] == '\0')
            return NULL;
        text += 2;
    }
}

// Accepts only text that format_line could have produced: each of the four special characters has
// a backslash before it, and a backslash precedes nothing else. "a\$b" passes; "a$b", "a\n" typed
// as backslash and n, and a trailing backslash fail.
static int escaped_as_written(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (strchr("\\`$\"", text[i]) == NULL)
            continue;
        if (text[i] != '\\' || ++i == length || strchr("\\`$\"", text[i]) == NULL)
            return 0;
    }
    return 1;
}

/* A path with a newline goes on over the next lines up to one that the closing quote ends;
 * without such a line it ends with its own. Returns the block of the name, its NUL and the
 * path, copied before the next lines overwrite the one that name and first point into. */
static char* continued_path(FILE* file, const char* name, size_t name_length, const char* first,
                            char** line, size_t* size) {
    // The offset just after the first line, so that lines read ahead in vain can be parsed again
    // as assignments of their own.
    off_t resume = ftello(file);
    size_t length = strlen(first);
    char* path = need(malloc(name_length + 1 + length + 1));
    memcpy(path, name, name_length);
    path[name_length] = '\0';
    size_t used = (size_t)(unescaped(first, length, path + name_length + 1) - path);
    // Index of the NUL that ends the first line's part of the path; cutting there undoes whatever
    // later lines added.
    size_t own_line = used;
    ssize_t got;
    while ((got = getline(line, size, file)) > 0) {
        // The last line must have its first unescaped quote as its final character. For b" the
        // piece is 2 long, the quote sits at index 1, and the piece shrinks to "b".
        size_t piece = strcspn(*line, "\n");
        int last =
            piece > 0 && (*line)[piece - 1] == '"' && closing_quote(*line) == *line + piece - 1;
        if (last)
            --piece;
        // An ordinary assignment holds bare quotes, so it fails here and an unclosed path cannot
        // swallow the entries below it.
        if (!escaped_as_written(*line, piece))
            break;
        // Room for the newline, the piece and the NUL. The newline then overwrites the previous
        // NUL.
        path = need(realloc(path, used + piece + 2));
        path[used++] = '\n';
        used = (size_t)(unescaped(*line, piece, path + used) - path);
        if (last)
            return path;
    }
    path[own_line] = '\0';
    fseeko(file, resume, SEEK_SET);
    return path;
}

static void read_list(const struct walked_path* at) {
    int descriptor =
        at->exists ? openat(at->directory, at->name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    FILE* file = descriptor < 0 ? NULL : fdopen(descriptor, "r");
    if (file == NULL)
        return;
    char* line = NULL;
    size_t size = 0;
    ssize_t got;
    while ((got = getline(&line, &size, file)) > 0) {
        line[strcspn(line, "\n")] = '\0';
        const char* p = skip_blanks(line);
        if (strncmp(p, "XDG_", 4) != 0)
            continue;
        const char* name = p + 4;
        size_t key = strcspn(name, " \t=");
        if (name[key] == '\0' || key <= 4 || memcmp(name + key - 4, "_DIR", 4) != 0)
            continue;
        const char* value = name + key;
        if (*value == '=')
            ++value;
        value = skip_blanks(value);
        if (*value++ != '"')
            continue;
        int in_home = strncmp(value, "$HOME", 5) == 0;
        if (in_home) {
            value += 5;
            if (*value == '/')
                ++value;
            else if (*value != '\0' && *value != '"')
                continue;
        } else if (*value != '/') {
            continue;
        }
        const char* close = closing_quote(value);
        size_t name_length = key - 4;
        char* copy = NULL;
        if (close == NULL && escaped_as_written(value, strlen(value)))
            copy = continued_path(file, name, name_length, value, &line, &size);
        if (copy == NULL) {
            /* The name and the path share one block. */
            size_t length = close ? (size_t)(close - value) : strlen(value);
            copy = need(malloc(name_length + 1 + length + 1));
            memcpy(copy, name, name_length);
            copy[name_length] = '\0';
            unescaped(value, length, copy + name_length + 1);
        }
        append(&list, copy, copy + name_length + 1);
        for (size_t d = 0; d < defaults.count; ++d)
            if (defaults.items[d].match < 0 && defaults.items[d].length == name_length &&
                memcmp(defaults.items[d].name, copy, name_length) == 0)
                defaults.items[d].match = (ssize_t)list.count - 1;
    }
    free(line);
    fclose(file);
}

static void read_defaults(const char* file_name) {
    FILE* file = fopen(file_name, "re");
    if (file == NULL)
        exit(1);
    char* line = NULL;
    size_t size = 0;
    while (getline(&line, &size, file) > 0) {
        line[strcspn(line, "\n")] = '\0';
        const char* key = skip_blanks(line);
        size_t key_length = strcspn(key, " \t=");
        // Blanks, an equals sign or both may separate key and value: "MUSIC Music" and "MUSIC =
        // Music" give the same pair. Blanks at the end of the value stay in it.
        const char* value = skip_blanks(key + key_length);
        if (*value == '=')
            value = skip_blanks(value + 1);
        if (*key != '#' && key_length > 0 && *value != '\0')
            append(&defaults, need(strndup(key, key_length)), need(strdup(value)));
    }
    free(line);
    fclose(file);
}

/* One line as the writer gives it, built whole in the buffer: at most twice the path escaped. */
static size_t format_line(const struct assignment* item, char** buffer, size_t* room) {
    size_t name = strlen(item->name), path = strlen(item->path);
    // The fixed parts take at most 18 bytes: 4 for XDG_, 12 for the longer head and 2 for the
    // quote and newline. No NUL is added, so callers must use the returned length.
    size_t most = name + 2 * path + 20;
    if (most > *room) {
        *room = 2 * most;
        *buffer = need(realloc(*buffer, *room));
    }
    char* out = *buffer;
    memcpy(out, "XDG_", 4);
    memcpy(out + 4, item->name, name);
    out += 4 + name;
    const char* head = item->path[0] == '/' ? "_DIR=\"" : "_DIR=\"$HOME/";
    size_t head_length = strlen(head);
    memcpy(out, head, head_length);
    out += head_length;
    for (const char* c = item->path; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '`' || *c == '$' || *c == '"')
            *out++ = '\\';
        *out++ = *c;
    }
    memcpy(out, "\"\n", 2);
    return (size_t)(out + 2 - *buffer);
}

static int write_list(const struct walked_path* at) {
    char temporary[NAME_MAX + 1];
    int descriptor = create_temporary(at, 0600, temporary);
    FILE* file = descriptor < 0 ? NULL : fdopen(descriptor, "w");
    if (file == NULL)
        return 1;
    fputs("# This file is written by xdg-homeplaces-update\n"
          "# If you want to change or add directories, just edit the line you're\n"
          "# interested in. All local changes will be retained on the next run\n"
          "# Format is XDG_xxx_DIR=\"$HOME/yyy\", where yyy is a shell-escaped\n"
          "# homedir-relative path, or XDG_xxx_DIR=\"/yyy\", where /yyy is an\n"
          "# absolute path. No other format is supported.\n"
          "# \n",
          file);
    char* line = NULL;
    size_t room = 0;
    for (size_t i = 0; i < list.count; ++i)
        fwrite(line, 1, format_line(&list.items[i], &line, &room), file);
    int written = fflush(file) == 0 && fsync(descriptor) == 0;
    written = fclose(file) == 0 && written;
    return finish_replacement(at, temporary, written) ? 0 : 1;
}

static char* list_file_path(void) {
    const char* config_home = getenv("XDG_CONFIG_HOME");
    return config_home && *config_home ? joined(config_home, "/", "homeplaces.dirs")
                                       : joined(home, "/.config/", "homeplaces.dirs");
}

#ifdef DIR_QUERY

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("Usage: xdg-homeplaces-dir NAME\n", stderr);
        return 2;
    }
    const struct passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : getenv("HOME");
    if (home == NULL)
        return 1;
    struct walked_path at;
    if (!walk_path(list_file_path(), 0, &at) && at.error != ENOENT && at.error != ENOTDIR)
        not_covered();
    read_list(&at);
    const char* answer = home;
    size_t length = strlen(argv[1]);
    for (size_t i = 0; i < list.count; ++i) {
        const struct assignment* item = &list.items[i];
        if (item->length != length || memcmp(item->name, argv[1], length) != 0)
            continue;
        if (item->path[0] != '\0')
            answer = item->path[0] == '/' ? item->path : joined(home, "/", item->path);
        break;
    }
    int written = fputs(answer, stdout) >= 0 && putchar('\n') != EOF;
    return fclose(stdout) == 0 && written ? 0 : 1;
}

#else

int main(void) {
    setlocale(LC_ALL, "");
    if (is_kind(BRINDLE_LOCALE_DIR, S_IFDIR))
        bindtextdomain("xdg-homeplaces", BRINDLE_LOCALE_DIR);
    bind_textdomain_codeset("xdg-homeplaces", "UTF-8");
    textdomain("xdg-homeplaces");

    const struct passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : getenv("HOME");
    if (home == NULL)
        return 1;

    char* found[8];
    size_t settings = config_search("homeplaces.conf", found, 8);
    for (size_t i = settings; i-- > 0;) {
        FILE* file = fopen(found[i], "re");
        char buffer[4096];
        while (file && fgets(buffer, sizeof buffer, file)) {
            const char* setting = skip_blanks(buffer);
            if (strncmp(setting, "enabled=", 8) != 0)
                continue;
            char value = *skip_blanks(setting + 8);
            if (value != '1' && value != 'T' && value != 't')
                return 0;
        }
        if (file)
            fclose(file);
    }
    if (config_search("homeplaces.defaults", found, 1) == 0)
        return 1;
    read_defaults(found[0]);

    char* list_file = list_file_path();
    struct walked_path first, at;
    if (!walk_path(list_file, 1, &first))
        not_covered();
    if (!replaceable(&first)) {
        fputs("Can't save homeplaces.dirs\n", stderr);
        return 1;
    }
    /* A login decides without the lock; it is taken only to write. */
    read_list(&first);

    int changed = 0;
    for (size_t d = 0; d < defaults.count; ++d) {
        if (defaults.items[d].match < 0) {
            append(&list, defaults.items[d].name, defaults.items[d].path);
            changed = 1;
            continue;
        }
        struct assignment* match = &list.items[defaults.items[d].match];
        char* full = match->path[0] == '/' ? match->path : joined(home, "/", match->path);
        if (!is_kind(full, S_IFDIR)) {
            fprintf(stderr, "%s was removed, reassigning %s to homedir\n", full, match->name);
            match->path[0] = '\0';
            changed = 1;
        }
    }
    if (!changed)
        return 0;
    walk_again_under_lock(list_file, &first, &at);
    return write_list(&at);
}

#endif
