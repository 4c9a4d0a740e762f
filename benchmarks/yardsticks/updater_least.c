// SPDX-License-Identifier: MIT
/* The least a correct run of xdg-homeplaces-update must do, and, built with DIR_QUERY, the least
 * of xdg-homeplaces-dir NAME: the same lookups and status queries as the programs, the same
 * grammar of the settings, defaults and list files, the same walk of the list's path and the same
 * lock, taken only to write (path_walk.h), but every file read with read into a fixed buffer, no
 * stdio and no heap.
 * The list is read whole into one static arena and its entries are unescaped and packed in place;
 * the defaults are found by one hash lookup an entry. The query streams the list through a fixed
 * buffer and stops at the first entry of its name.
 * A run it does not cover (a filename encoding, a line longer than its buffer, a rewrite that
 * would keep a line as it is or turn a later line of a name into a comment, a missing directory
 * off the home or behind a link) ends with status 3, which fails the bench; what tells such a
 * run apart is done all the same. */
#define _GNU_SOURCE
#ifdef DIR_QUERY
/* The query leaves the updater's own steps unused. */
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <errno.h>
#include <fcntl.h>
#include <libintl.h>
#include <locale.h>
#include <pwd.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#define PATH_ROOM 8192

static const char* home;

static _Noreturn void not_covered(void) {
    _exit(3);
}

static size_t append_text(char* to, size_t at, const char* text) {
    size_t length = strlen(text);
    if (at + length >= PATH_ROOM)
        not_covered();
    memcpy(to + at, text, length + 1);
    return at + length;
}

static void write_all(int descriptor, const char* text, size_t length) {
    while (length > 0) {
        ssize_t done = write(descriptor, text, length);
        if (done <= 0)
            _exit(1);
        text += done;
        length -= (size_t)done;
    }
}

static void write_text(int descriptor, const char* text) {
    write_all(descriptor, text, strlen(text));
}

#include "path_walk.h"

static int is_blank(char c) {
    return c == ' ' || c == '\t';
}

static const char* skip_blanks(const char* text, const char* end) {
    while (text < end && is_blank(*text))
        ++text;
    return text;
}

/* The per-user path of a configuration file. */
static void config_home_file(const char* file_name, char* path) {
    const char* config_home = getenv("XDG_CONFIG_HOME");
    size_t at = 0;
    if (config_home != NULL && *config_home != '\0') {
        at = append_text(path, at, config_home);
    } else {
        at = append_text(path, at, home);
        at = append_text(path, at, "/.config");
    }
    at = append_text(path, at, "/");
    append_text(path, at, file_name);
}

/* A regular file opened for reading, its size in `size`; -1 when there is none. Relative to
 * `directory`, the name is never followed when it is a link. */
static int open_regular_at(int directory, const char* name, off_t* size) {
    int no_follow = directory == AT_FDCWD ? 0 : O_NOFOLLOW;
    int descriptor =
        openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | no_follow);
    if (descriptor < 0)
        return -1;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return -1;
    }
    *size = status.st_size;
    return descriptor;
}

/* Reads at most `room` bytes; the count read. */
static size_t read_whole(int descriptor, char* into, size_t room) {
    size_t used = 0;
    ssize_t got;
    while (used < room && (got = read(descriptor, into + used, room - used)) > 0)
        used += (size_t)got;
    return used;
}

/* The end of the line that starts at `line`: its newline or the end of the text. */
static const char* line_end(const char* line, const char* end) {
    const char* newline = memchr(line, '\n', (size_t)(end - line));
    return newline != NULL ? newline : end;
}

/* A line's text ends at a NUL byte. */
static const char* text_end(const char* line, const char* end) {
    const char* nul = memchr(line, '\0', (size_t)(end - line));
    return nul != NULL ? nul : end;
}

/* The name of a line that begins like an assignment: XDG_, a name, _DIR, a blank or '='.
 * Sets `rest` to the terminator; null when the line is none. */
static const char* list_key(const char* line, const char* end, size_t* length, const char** rest) {
    line = skip_blanks(line, end);
    if (end - line < 4 || memcmp(line, "XDG_", 4) != 0)
        return NULL;
    const char* name = line + 4;
    /* The key ends at the first '=' or blank, each found with one memchr. */
    const char* key_end = memchr(name, '=', (size_t)(end - name));
    if (key_end == NULL)
        key_end = end;
    const char* blank = memchr(name, ' ', (size_t)(key_end - name));
    if (blank != NULL)
        key_end = blank;
    blank = memchr(name, '\t', (size_t)(key_end - name));
    if (blank != NULL)
        key_end = blank;
    if (key_end == end || key_end - name <= 4 || memcmp(key_end - 4, "_DIR", 4) != 0)
        return NULL;
    *length = (size_t)(key_end - name) - 4;
    *rest = key_end;
    return name;
}

/* The first double quote of the value that no backslash escapes, or `end`. */
static const char* closing_quote(const char* value, const char* end) {
    for (;;) {
        const char* quote = memchr(value, '"', (size_t)(end - value));
        if (quote == NULL)
            quote = end;
        const char* backslash = memchr(value, '\\', (size_t)(quote - value));
        if (backslash == NULL)
            return quote;
        if (backslash + 1 >= end)
            return end;
        value = backslash + 2;
    }
}

static int is_special(char c) {
    return c == '\\' || c == '`' || c == '$' || c == '"';
}

/* Unescapes the value into `into` up to the closing quote (or `end`) already found, a run at a
 * time; the end of what was written. `closed` tells whether the quote was there. `into` may be
 * `value` itself. */
static char* unescape_to(const char* value, const char* quote, const char* end, char* into,
                         int* closed) {
    *closed = quote < end;
    while (value < quote) {
        const char* backslash = memchr(value, '\\', (size_t)(quote - value));
        const char* run_end = backslash != NULL ? backslash : quote;
        memmove(into, value, (size_t)(run_end - value));
        into += run_end - value;
        if (backslash == NULL)
            break;
        if (backslash + 1 == end) {
            *into++ = '\\'; /* a final backslash escapes nothing and stays */
            break;
        }
        *into++ = backslash[1];
        value = backslash + 2;
    }
    return into;
}

/* The same, up to the value's first unescaped quote. */
static char* unescape(const char* value, const char* end, char* into, int* closed) {
    return unescape_to(value, closing_quote(value, end), end, into, closed);
}

/* True when writing what the piece reads as gives the piece back. */
static int as_written(const char* piece, const char* end) {
    for (; piece < end; ++piece) {
        if (!is_special(*piece))
            continue;
        if (*piece != '\\' || ++piece == end || !is_special(*piece))
            return 0;
    }
    return 1;
}

/* The value of an assignment line: its start, and whether it is home-relative; null when the
 * line is no assignment. */
static const char* list_value(const char* rest, const char* end, int* relative) {
    if (rest < end && *rest == '=')
        ++rest;
    rest = skip_blanks(rest, end);
    if (rest == end || *rest++ != '"')
        return NULL;
    *relative = 0;
    if (end - rest >= 5 && memcmp(rest, "$HOME", 5) == 0) {
        rest += 5;
        *relative = 1;
        if (rest < end && *rest == '/')
            ++rest;
        else if (rest < end && *rest != '"')
            return NULL;
        return rest;
    }
    return rest < end && *rest == '/' ? rest : NULL;
}

/* An unclosed line that is exactly what the writer writes, up to its closing quote. */
static int opens_written_path(const char* line, const char* rest, const char* value,
                              int relative, const char* end) {
    if (memcmp(line, "XDG_", 4) != 0 || rest[0] != '=' || rest[1] != '"')
        return 0;
    if (relative ? value != rest + 8 || (value < end && *value == '/') : value != rest + 2)
        return 0;
    return as_written(value, end);
}

/* A comment or the beginning of an assignment: never a piece of a path. */
static int stands_on_its_own(const char* line, const char* end) {
    size_t length;
    const char* rest;
    const char* first = skip_blanks(line, end);
    return (first < end && *first == '#') || list_key(line, end, &length, &rest) != NULL;
}

/* After an unclosed written line, the lines that go on with its path: the end of the last one
 * taken (its newline or the end of the file), or null when they are not taken. */
static const char* continued_lines(const char* next, const char* end) {
    while (next < end) {
        const char* line = next;
        const char* stop = line_end(line, end);
        const char* text = text_end(line, stop);
        if (stands_on_its_own(line, text))
            return NULL;
        int closes = text > line && text[-1] == '"' && as_written(line, text - 1);
        if (!closes && !as_written(line, text))
            return NULL;
        if (closes)
            return stop;
        next = stop + 1;
    }
    return NULL;
}

/* Unescapes the continuation lines after `value`'s own into `into`, each after a newline. */
static char* unescape_continued(const char* next, const char* last, char* into) {
    while (next < last) {
        const char* stop = line_end(next, last);
        const char* text = text_end(next, stop);
        int closed;
        *into++ = '\n';
        into = unescape(next, text, into, &closed);
        next = stop + 1;
    }
    return into;
}

#ifndef DIR_QUERY

/* The whole list, read into the arena and packed in place: per entry the name's length and
 * the path's (four bytes each), the name and a NUL, the path and a NUL. Never longer than the
 * line it comes from. Relative paths carry no mark: a path is absolute when it begins with '/'. */
static char arena[1u << 30];
static size_t packed_end;
static size_t entry_count;

#define MAX_DEFAULTS 65536
#define HASH_ROOM (4 * MAX_DEFAULTS)

struct default_entry {
    const char* name;
    size_t length;
    const char* path;
    size_t match; /* offset of its first entry in the arena, or SIZE_MAX */
};

static char defaults_text[1u << 22];
static struct default_entry defaults[MAX_DEFAULTS];
static size_t default_count;
static uint32_t hash_slots[HASH_ROOM]; /* default index + 1, or 0 */

static uint32_t name_hash(const char* name, size_t length) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ (unsigned char)name[i]) * 16777619u;
    return hash;
}

/* The first default of the name, or null. */
static struct default_entry* find_default(const char* name, size_t length) {
    for (uint32_t slot = name_hash(name, length) % HASH_ROOM; hash_slots[slot] != 0;
         slot = (slot + 1) % HASH_ROOM) {
        struct default_entry* entry = &defaults[hash_slots[slot] - 1];
        if (entry->length == length && memcmp(entry->name, name, length) == 0)
            return entry;
    }
    return NULL;
}

static void add_default(const char* name, size_t length, const char* path) {
    if (default_count == MAX_DEFAULTS)
        not_covered();
    defaults[default_count] = (struct default_entry){name, length, path, SIZE_MAX};
    ++default_count;
    if (find_default(name, length) != NULL)
        return; /* a repeated name finds the first */
    uint32_t slot = name_hash(name, length) % HASH_ROOM;
    while (hash_slots[slot] != 0)
        slot = (slot + 1) % HASH_ROOM;
    hash_slots[slot] = (uint32_t)default_count;
}

static int is_kind(const char* path, mode_t kind) {
    struct stat status;
    return stat(path, &status) == 0 && (status.st_mode & S_IFMT) == kind;
}

/* Each place a configuration file may be, per-user first; the count found, at most `room`. */
static size_t config_search(const char* file_name, char (*found)[PATH_ROOM], size_t room) {
    size_t count = 0;
    config_home_file(file_name, found[0]);
    if (is_kind(found[0], S_IFREG))
        ++count;
    const char* dirs = getenv("XDG_CONFIG_DIRS");
    if (dirs == NULL)
        dirs = "/etc/xdg";
    while (*dirs != '\0' && count < room) {
        const char* colon = strchrnul(dirs, ':');
        size_t length = (size_t)(colon - dirs);
        if (length + strlen(file_name) + 2 >= PATH_ROOM)
            not_covered();
        memcpy(found[count], dirs, length);
        found[count][length] = '/';
        strcpy(found[count] + length + 1, file_name);
        if (is_kind(found[count], S_IFREG))
            ++count;
        dirs = *colon == ':' ? colon + 1 : colon;
    }
    return count;
}

static int read_settings(void) {
    char found[8][PATH_ROOM];
    char text[65536];
    int enabled = 1;
    for (size_t i = config_search("homeplaces.conf", found, 8); i-- > 0;) {
        off_t size;
        int descriptor = open_regular_at(AT_FDCWD, found[i], &size);
        if (descriptor < 0)
            continue;
        size_t length = read_whole(descriptor, text, sizeof text);
        close(descriptor);
        if ((off_t)length != size)
            not_covered();
        for (const char *line = text, *end = text + length; line < end;) {
            const char* stop = line_end(line, end);
            const char* first = skip_blanks(line, text_end(line, stop));
            const char* last = text_end(line, stop);
            while (last > first && is_blank(last[-1]))
                --last;
            if (last - first >= 8 && memcmp(first, "enabled=", 8) == 0) {
                const char* value = skip_blanks(first + 8, last);
                enabled = (value < last && *value == '1') ||
                          (last - value >= 4 && (memcmp(value, "True", 4) == 0 ||
                                                 memcmp(value, "true", 4) == 0));
            } else if (last - first >= 18 && memcmp(first, "filename_encoding=", 18) == 0) {
                not_covered();
            }
            line = stop + 1;
        }
    }
    return enabled;
}

static void read_defaults(void) {
    char found[1][PATH_ROOM];
    if (config_search("homeplaces.defaults", found, 1) == 0) {
        write_text(2, "No default user directories\n");
        _exit(1);
    }
    off_t size;
    int descriptor = open_regular_at(AT_FDCWD, found[0], &size);
    if (descriptor < 0) {
        write_text(2, "Can't open ");
        write_text(2, found[0]);
        write_text(2, "\n");
        _exit(1);
    }
    size_t length = read_whole(descriptor, defaults_text, sizeof defaults_text - 1);
    close(descriptor);
    if ((off_t)length != size)
        not_covered();
    for (char *line = defaults_text, *end = defaults_text + length; line < end;) {
        char* stop = (char*)line_end(line, end);
        const char* text = text_end(line, stop);
        *stop = '\0'; /* the value runs to the end of the line */
        const char* key = skip_blanks(line, text);
        const char* key_end = key;
        while (key_end < text && *key_end != '=' && !is_blank(*key_end))
            ++key_end;
        const char* value = skip_blanks(key_end, text);
        if (value < text && *value == '=')
            value = skip_blanks(value + 1, text);
        if (key < text && *key != '#' && key_end > key && value < text)
            add_default(key, (size_t)(key_end - key), value);
        line = stop + 1;
    }
}

static void pack_entry(const char* name, size_t name_length, const char* value, const char* quote,
                       const char* text, const char* next, const char* last) {
    char* out = arena + packed_end;
    uint32_t lengths[2] = {(uint32_t)name_length, 0};
    /* The name moves first: it lies before the value, and the packed form never overtakes. */
    memmove(out + 8, name, name_length);
    out[8 + name_length] = '\0';
    char* path = out + 8 + name_length + 1;
    int closed;
    char* path_end = unescape_to(value, quote, text, path, &closed);
    if (next != NULL)
        path_end = unescape_continued(next, last, path_end);
    *path_end = '\0';
    lengths[1] = (uint32_t)(path_end - path);
    memcpy(out, lengths, 8);
    struct default_entry* wanted = find_default(out + 8, name_length);
    if (wanted != NULL && wanted->match == SIZE_MAX)
        wanted->match = packed_end;
    packed_end = (size_t)(path_end + 1 - arena);
    ++entry_count;
}

static const char header[] =
    "# This file is written by xdg-homeplaces-update\n"
    "# If you want to change or add directories, just edit the line you're\n"
    "# interested in. All local changes will be retained on the next run\n"
    "# Format is XDG_xxx_DIR=\"$HOME/yyy\", where yyy is a shell-escaped\n"
    "# homedir-relative path, or XDG_xxx_DIR=\"/yyy\", where /yyy is an\n"
    "# absolute path. No other format is supported.\n"
    "# \n";

/* Lines a rewrite keeps as they are (comments, lines not in the list's form, what follows an
 * entry's closing quote): the yardstick writes only the header and the entries, so a rewrite of
 * a list with any of them is a run it does not cover. */
static size_t kept_lines;

/* One of the header's own lines, which a rewrite writes once. */
static int is_header_line(const char* line, const char* end) {
    size_t length = (size_t)(end - line);
    for (const char* at = header; *at != '\0'; at = strchr(at, '\n') + 1)
        if (strncmp(at, line, length) == 0 && at[length] == '\n')
            return 1;
    return 0;
}

static void read_list(const struct walked_path* list) {
    off_t size;
    int descriptor = list->exists ? open_regular_at(list->directory, list->name, &size) : -1;
    if (descriptor < 0)
        return;
    if (size >= (off_t)sizeof arena)
        not_covered();
    size_t length = read_whole(descriptor, arena, sizeof arena);
    close(descriptor);
    const char* end = arena + length;
    /* A NUL byte ends a line's text; a list without one needs no search per line. */
    int has_nul = memchr(arena, '\0', length) != NULL;
    for (const char* line = arena; line < end;) {
        const char* stop = line_end(line, end);
        const char* text = has_nul ? text_end(line, stop) : stop;
        const char* after = stop < end ? stop + 1 : end;
        size_t name_length;
        const char *rest, *value;
        int relative;
        const char* name = list_key(line, text, &name_length, &rest);
        if (name == NULL || (value = list_value(rest, text, &relative)) == NULL) {
            kept_lines += !is_header_line(line, text);
            line = after;
            continue;
        }
        const char* quote = closing_quote(value, text);
        kept_lines += quote < text && skip_blanks(quote + 1, text) != text;
        const char* last = NULL;
        if (quote == text && opens_written_path(line, rest, value, relative, text))
            last = continued_lines(after, end);
        pack_entry(name, name_length, value, quote, text, last ? after : NULL, last);
        line = last ? (last < end ? last + 1 : end) : after;
    }
}

static char output[1u << 16];
static size_t output_used;

static void put(int descriptor, const char* text, size_t length) {
    if (output_used + length > sizeof output) {
        write_all(descriptor, output, output_used);
        output_used = 0;
    }
    if (length > sizeof output) {
        write_all(descriptor, text, length);
        return;
    }
    memcpy(output + output_used, text, length);
    output_used += length;
}

/* One line as the writer writes it, built whole in the output buffer: the path at most doubles. */
static void put_entry(int descriptor, const char* name, size_t name_length, const char* path) {
    size_t most = 4 + name_length + 12 + 2 * strlen(path) + 2;
    if (most > sizeof output)
        not_covered();
    if (output_used + most > sizeof output) {
        write_all(descriptor, output, output_used);
        output_used = 0;
    }
    char* out = output + output_used;
    memcpy(out, "XDG_", 4);
    memcpy(out + 4, name, name_length);
    out += 4 + name_length;
    if (path[0] == '/') {
        memcpy(out, "_DIR=\"", 6);
        out += 6;
    } else {
        memcpy(out, "_DIR=\"$HOME/", 12);
        out += 12;
    }
    for (;;) {
        size_t run = strcspn(path, "\\`$\"");
        memcpy(out, path, run);
        out += run;
        path += run;
        if (*path == '\0')
            break;
        *out++ = '\\';
        *out++ = *path++;
    }
    memcpy(out, "\"\n", 2);
    output_used = (size_t)(out + 2 - output);
}

struct appended {
    const char* name;
    size_t length;
    char path[PATH_ROOM];
};
static struct appended appended[256];
static size_t appended_count;

/* The names a rewrite has written: a later line of one is kept as a comment, which the
 * yardstick does not cover. Offsets of entries in the arena, + 1; 0 is free. Only the first
 * `written_room` slots are used, twice the entries or more, so that a short list touches few
 * pages. */
#define WRITTEN_ROOM (1u << 22)
static uint32_t written_names[WRITTEN_ROOM];
static uint32_t written_room;

static void note_written_name(const char* name, uint32_t length, size_t entry) {
    uint32_t slot = name_hash(name, length) & (written_room - 1);
    for (; written_names[slot] != 0; slot = (slot + 1) & (written_room - 1)) {
        uint32_t other_length;
        const char* other = arena + written_names[slot] - 1;
        memcpy(&other_length, other, 4);
        if (other_length == length && memcmp(other + 8, name, length) == 0)
            not_covered();
    }
    if (entry >= UINT32_MAX)
        not_covered();
    written_names[slot] = (uint32_t)entry + 1;
}

static int write_list(const struct walked_path* list) {
    if (kept_lines > 0 || entry_count > WRITTEN_ROOM / 2)
        not_covered();
    for (written_room = 1024; written_room < 2 * entry_count;)
        written_room *= 2;
    char temporary[NAME_MAX + 1];
    int descriptor = create_temporary(list, 0600, temporary);
    if (descriptor < 0) {
        write_text(2, "Can't save homeplaces.dirs\n");
        return 0;
    }
    put(descriptor, header, sizeof header - 1);
    for (size_t at = 0, i = 0; i < entry_count; ++i) {
        uint32_t lengths[2];
        memcpy(lengths, arena + at, 8);
        const char* name = arena + at + 8;
        const char* path = name + lengths[0] + 1;
        note_written_name(name, lengths[0], at);
        put_entry(descriptor, name, lengths[0], path);
        at += 8 + lengths[0] + 1 + lengths[1] + 1;
    }
    for (size_t i = 0; i < appended_count; ++i)
        put_entry(descriptor, appended[i].name, appended[i].length, appended[i].path);
    write_all(descriptor, output, output_used);
    int written = fsync(descriptor) == 0;
    written = close(descriptor) == 0 && written;
    if (!finish_replacement(list, temporary, written)) {
        write_text(2, "Can't save homeplaces.dirs\n");
        return 0;
    }
    return 1;
}

static int make_directories(char* path) {
    for (char* c = path + 1; *c != '\0'; ++c) {
        if (*c != '/' || c[-1] == '/')
            continue;
        *c = '\0';
        int made = mkdir(path, 0755) == 0 || errno == EEXIST;
        *c = '/';
        if (!made)
            return 0;
    }
    return mkdir(path, 0755) == 0 || errno == EEXIST;
}

/* The default's path with each component looked up in the catalogue. */
static void translated(const char* path, char* into) {
    size_t at = 0;
    into[0] = '\0';
    while (*path != '\0') {
        int separator = 0;
        if (*path == '/') {
            while (*path == '/')
                ++path;
            separator = 1;
            if (*path == '\0') {
                at = append_text(into, at, "/");
                break;
            }
        }
        char component[PATH_ROOM];
        size_t length = strcspn(path, "/");
        if (length >= PATH_ROOM)
            not_covered();
        memcpy(component, path, length);
        component[length] = '\0';
        path += length;
        if (separator)
            at = append_text(into, at, "/");
        at = append_text(into, at, dcgettext(NULL, component, LC_MESSAGES));
    }
}

static int in_home(const char* path) {
    size_t length = strlen(home);
    return strncmp(path, home, length) == 0 && path[length] == '/';
}

/* Whether a directory on the way to the missing `path`, or its end, is a link. */
static int passes_through_link(char* path) {
    for (char* c = path + 1;; ++c) {
        if (*c != '/' && *c != '\0')
            continue;
        char kept = *c;
        *c = '\0';
        struct stat status;
        int found = lstat(path, &status) == 0;
        *c = kept;
        if (found && S_ISLNK(status.st_mode))
            return 1;
        if (!found || kept == '\0')
            return 0;
    }
}

static void full_path(const char* path, char* into) {
    if (path[0] == '/') {
        append_text(into, 0, path);
    } else {
        append_text(into, append_text(into, append_text(into, 0, home), "/"), path);
    }
}

static void write_locale_file(void) {
    char path[PATH_ROOM];
    config_home_file("homeplaces.locale", path);
    struct walked_path target;
    char temporary[NAME_MAX + 1];
    int descriptor = walk_path(path, 0, &target) && replaceable(&target)
                         ? create_temporary(&target, 0666, temporary)
                         : -1;
    const char* locale = setlocale(LC_MESSAGES, NULL);
    size_t length = strcspn(locale, ".");
    int written = descriptor >= 0 && write(descriptor, locale, length) == (ssize_t)length &&
                  fsync(descriptor) == 0;
    if (descriptor < 0 || !finish_replacement(&target, temporary, close(descriptor) == 0 && written))
        write_text(2, "Can't save homeplaces.locale\n");
}

int main(int argc, char** argv) {
    (void)argv;
    if (argc != 1)
        not_covered();
    setlocale(LC_ALL, "");
    if (is_kind(BRINDLE_LOCALE_DIR, S_IFDIR))
        bindtextdomain("xdg-homeplaces", BRINDLE_LOCALE_DIR);
    bind_textdomain_codeset("xdg-homeplaces", "UTF-8");
    textdomain("xdg-homeplaces");

    const struct passwd* entry = getpwuid(getuid());
    home = entry != NULL ? entry->pw_dir : getenv("HOME");
    if (home == NULL)
        return 1;
    if (!read_settings())
        return 0;
    read_defaults();
    char list_file[PATH_ROOM];
    config_home_file("homeplaces.dirs", list_file);
    struct walked_path first, list;
    if (!walk_path(list_file, 1, &first))
        not_covered();
    if (!replaceable(&first)) {
        write_text(2, "Can't save homeplaces.dirs\n");
        return 1;
    }
    /* A login decides without the lock; it is taken only to write. */
    read_list(&first);
    int list_was_empty = entry_count == 0;

    int changed = 0;
    static const char* const untranslated[][2] = {
        {"DESKTOP", "Desktop"}, {"TEMPLATES", "Templates"}, {"PUBLICSHARE", "Public"}};
    for (size_t d = 0; d < default_count; ++d) {
        struct default_entry* wanted = &defaults[d];
        char full[PATH_ROOM];
        if (wanted->match == SIZE_MAX) {
            /* A repeated default name finds what its first occurrence appended. */
            int found = 0;
            for (size_t i = 0; i < appended_count && !found; ++i)
                found = appended[i].length == wanted->length &&
                        memcmp(appended[i].name, wanted->name, wanted->length) == 0;
            if (found)
                continue;
            if (appended_count == sizeof appended / sizeof *appended)
                not_covered();
            struct appended* added = &appended[appended_count];
            added->path[0] = '\0';
            for (size_t row = 0; row < 3; ++row) {
                if (strlen(untranslated[row][0]) != wanted->length ||
                    memcmp(untranslated[row][0], wanted->name, wanted->length) != 0)
                    continue;
                full_path(untranslated[row][1], full);
                if (is_kind(full, S_IFDIR))
                    append_text(added->path, 0, untranslated[row][1]);
            }
            if (added->path[0] == '\0') {
                translated(wanted->path, added->path);
                full_path(added->path, full);
                if (!make_directories(full)) {
                    write_text(2, "Can't create dir ");
                    write_text(2, full);
                    write_text(2, "\n");
                    continue;
                }
            }
            added->name = wanted->name;
            added->length = wanted->length;
            ++appended_count;
            changed = 1;
            continue;
        }
        char* match = arena + wanted->match;
        uint32_t lengths[2];
        memcpy(lengths, match, 8);
        const char* name = match + 8;
        char* path = match + 8 + lengths[0] + 1;
        full_path(path, full);
        if (!is_kind(full, S_IFDIR)) {
            /* Kept as it is, not reset, when the user did not plainly remove a folder of the
             * home: not covered. */
            if (!in_home(full) || passes_through_link(full))
                not_covered();
            write_text(2, full);
            write_text(2, " was removed, reassigning ");
            write_all(2, name, lengths[0]);
            write_text(2, " to homedir\n");
            /* The home directory: the packed length still steps over the old bytes. */
            path[0] = '\0';
            changed = 1;
        }
    }
    if (!changed)
        return 0;
    walk_again_under_lock(list_file, &first, &list);
    if (!write_list(&list))
        return 1;
    if (list_was_empty)
        write_locale_file();
    return 0;
}

#else

static char buffer[1u << 20];

int main(int argc, char** argv) {
    if (argc != 2) {
        write_text(2, "Usage: xdg-homeplaces-dir NAME\n");
        return 2;
    }
    const char* wanted = argv[1];
    size_t wanted_length = strlen(wanted);
    const struct passwd* entry = getpwuid(getuid());
    home = entry != NULL ? entry->pw_dir : getenv("HOME");
    if (home == NULL)
        return 1;
    char list_file[PATH_ROOM];
    config_home_file("homeplaces.dirs", list_file);

    static char answer[PATH_ROOM + 2];
    size_t answer_length = (size_t)(append_text(answer, 0, home));
    struct walked_path list;
    if (!walk_path(list_file, 0, &list) && list.error != ENOENT && list.error != ENOTDIR)
        not_covered(); /* "Can't read" */
    off_t size;
    int descriptor = list.error == 0 && list.exists
                         ? open_regular_at(list.directory, list.name, &size)
                         : -1;
    size_t used = 0;
    int at_end = descriptor < 0;
    int skipping = 0; /* passing over the rest of a line longer than the buffer */
    while (!at_end || used > 0) {
        if (!at_end && used < sizeof buffer) {
            ssize_t got = read(descriptor, buffer + used, sizeof buffer - used);
            at_end = got <= 0;
            used += got > 0 ? (size_t)got : 0;
        }
        if (skipping) {
            const char* newline = memchr(buffer, '\n', used);
            if (newline == NULL) {
                used = 0;
                continue;
            }
            used -= (size_t)(newline + 1 - buffer);
            memmove(buffer, newline + 1, used);
            skipping = 0;
            continue;
        }
        const char* end = buffer + used;
        const char* line = buffer;
        const char* found = NULL;
        for (;;) {
            const char* newline = memchr(line, '\n', (size_t)(end - line));
            if (newline == NULL && !at_end)
                break; /* the rest comes with the next read */
            const char* stop = newline != NULL ? newline : end;
            const char* text = text_end(line, stop);
            size_t name_length;
            const char *rest, *value;
            int relative;
            const char* name = list_key(line, text, &name_length, &rest);
            if (name != NULL && name_length == wanted_length &&
                memcmp(name, wanted, wanted_length) == 0 &&
                (value = list_value(rest, text, &relative)) != NULL) {
                const char* quote = closing_quote(value, text);
                const char* last = NULL;
                const char* after = stop < end ? stop + 1 : end;
                if (quote == text && opens_written_path(line, rest, value, relative, text)) {
                    if (!at_end)
                        break; /* the lines that may go on with it come with the next reads */
                    last = continued_lines(after, end);
                }
                static char path[PATH_ROOM];
                if ((size_t)(text - value) + (last ? (size_t)(last - after) + 1 : 0) >= PATH_ROOM)
                    not_covered();
                int closed;
                char* path_end = unescape(value, text, path, &closed);
                if (last != NULL)
                    path_end = unescape_continued(after, last, path_end);
                *path_end = '\0';
                if (path[0] != '\0') {
                    if (path[0] != '/') {
                        answer_length = append_text(answer, answer_length, "/");
                    } else {
                        answer_length = 0;
                    }
                    answer_length = append_text(answer, answer_length, path);
                }
                found = path;
                break;
            }
            if (newline == NULL) {
                line = end;
                break;
            }
            line = newline + 1;
        }
        if (found != NULL)
            break;
        if (line == buffer && used == sizeof buffer) {
            /* A line longer than the buffer is passed over when it is no entry or another
             * name's. */
            size_t name_length;
            const char *rest, *first = skip_blanks(line, end);
            const char* name = list_key(line, end, &name_length, &rest);
            int entry_like = end - first >= 4 && memcmp(first, "XDG_", 4) == 0;
            if (name == NULL ? entry_like
                             : name_length == wanted_length &&
                                   memcmp(name, wanted, wanted_length) == 0)
                not_covered();
            skipping = 1;
            used = 0;
            continue;
        }
        used = (size_t)(end - line);
        memmove(buffer, line, used);
        if (at_end && used == 0)
            break;
    }
    answer[answer_length++] = '\n';
    write_all(1, answer, answer_length);
    if (close(1) != 0)
        return 1;
    return 0;
}

#endif
