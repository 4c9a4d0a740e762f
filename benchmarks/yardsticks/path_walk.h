// SPDX-License-Identifier: MIT
/* What every run of the updater's programs does with its files, shared by the yardsticks: the
 * configuration path walked a component at a time into a directory descriptor and a name
 * (openat O_PATH | O_NOFOLLOW and fstat of each, a link followed only when it is the running
 * user's or root's), the lock file beside the list taken with flock only to write, the path
 * walked again under it, and a file replaced by a temporary made with O_CREAT | O_EXCL, renameat
 * and the directory's fsync. No stdio, no heap.
 * Include after _GNU_SOURCE and a `not_covered` and `write_text` of the includer's. */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h> /* renameat alone, no stream */
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define WALK_ROOM 8192
#define MAX_LINK_HOPS 40

struct walked_path {
    int directory; /* a path descriptor of the directory that holds `name`, or -1 */
    struct stat directory_status;
    char name[NAME_MAX + 1];
    int exists;
    struct stat status; /* of what is at `name`, when it exists */
    int error;          /* 0 once walked */
};

static int has_trusted_owner(const struct stat* status) {
    return status->st_uid == 0 || status->st_uid == geteuid();
}

/* Walks `path`; with `make_directory` the directory of its last component is made (0700, in a
 * directory of a trusted owner) when it is missing. False, with `error` set, when it fails. */
static int walk_path(const char* path, int make_directory, struct walked_path* target) {
    char left[WALK_ROOM]; /* what remains to walk */
    size_t length = strlen(path);
    target->directory = -1;
    target->exists = 0;
    target->error = ENOENT;
    if (length == 0)
        return 0;
    if (length >= WALK_ROOM)
        not_covered();
    memcpy(left, path, length + 1);
    int current = open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    int current_known = 0; /* whether `current_status` is the status of `current` */
    struct stat current_status;
    int hops = 0;
    const char* at = left;
    for (;;) {
        if (current < 0) {
            target->error = errno;
            return 0;
        }
        while (*at == '/')
            ++at;
        const char* slash = strchrnul(at, '/');
        const char* after = slash;
        while (*after == '/')
            ++after;
        size_t name_length = (size_t)(slash - at);
        int last = *after == '\0';
        /* A trailing '/' asks for a directory, which is never a file to replace. */
        if (name_length == 0 || (last && *slash == '/')) {
            close(current);
            target->error = EISDIR;
            return 0;
        }
        if (name_length > NAME_MAX)
            not_covered();
        char name[NAME_MAX + 1];
        memcpy(name, at, name_length);
        name[name_length] = '\0';
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
            if (last) {
                close(current);
                target->error = EISDIR;
                return 0;
            }
            int parent = openat(current, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
            close(current);
            current = parent;
            current_known = 0;
            at = after;
            continue;
        }
        int entry = openat(current, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (entry < 0) {
            int error = errno;
            if (error == ENOENT && last)
                break;
            /* The list's own directory, named as given, one level only. */
            int makeable =
                error == ENOENT && make_directory && hops == 0 && strchr(after, '/') == NULL;
            if (makeable && !current_known)
                current_known = fstat(current, &current_status) == 0;
            if (makeable && (!current_known || !has_trusted_owner(&current_status))) {
                error = EPERM;
                makeable = 0;
            }
            if (makeable && mkdirat(current, name, 0700) != 0 && errno != EEXIST) {
                error = errno;
                makeable = 0;
            }
            if (!makeable) {
                target->error = error;
                close(current);
                return 0;
            }
            make_directory = 0;
            continue;
        }
        struct stat status;
        if (fstat(entry, &status) != 0)
            not_covered();
        if (S_ISLNK(status.st_mode)) {
            /* The link's text takes the link's place in what remains. */
            char text[WALK_ROOM];
            ssize_t text_length = has_trusted_owner(&status) && ++hops <= MAX_LINK_HOPS
                                      ? readlinkat(entry, "", text, sizeof text)
                                      : -1;
            close(entry);
            size_t rest = strlen(after);
            if (text_length <= 0 || (size_t)text_length + 1 + rest >= WALK_ROOM) {
                close(current);
                target->error = text_length < 0 ? EPERM : ENOENT;
                return 0;
            }
            /* What followed the link goes on after its text. */
            size_t joined = (size_t)text_length;
            if (rest > 0)
                text[joined++] = '/';
            memcpy(text + joined, after, rest + 1);
            memcpy(left, text, joined + rest + 1);
            at = left;
            if (text[0] == '/') {
                close(current);
                current = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                current_known = 0;
            }
            continue;
        }
        if (last) {
            close(entry);
            target->exists = 1;
            target->status = status;
            break;
        }
        if (!S_ISDIR(status.st_mode)) {
            close(entry);
            close(current);
            target->error = ENOTDIR;
            return 0;
        }
        close(current);
        current = entry;
        current_status = status;
        current_known = 1;
        at = after;
    }
    if (!current_known && fstat(current, &current_status) != 0)
        not_covered();
    memcpy(target->name, at, (size_t)(strchrnul(at, '/') - at));
    target->name[strchrnul(at, '/') - at] = '\0';
    target->directory = current;
    target->directory_status = current_status;
    target->error = 0;
    return 1;
}

static int same_place(const struct walked_path* one, const struct walked_path* other) {
    return one->error == 0 && other->error == 0 && strcmp(one->name, other->name) == 0 &&
           one->directory_status.st_dev == other->directory_status.st_dev &&
           one->directory_status.st_ino == other->directory_status.st_ino;
}

/* Only a regular file of a trusted owner, in a directory of one, is read as the list and
 * replaced. */
static int replaceable(const struct walked_path* list) {
    return list->error == 0 && has_trusted_owner(&list->directory_status) &&
           (!list->exists || (S_ISREG(list->status.st_mode) && has_trusted_owner(&list->status)));
}

/* ".NAME" and the suffix in `into`, for the files a run keeps beside NAME; the end of it. */
static char* hidden_name_beside(const char* name, const char* suffix, char into[NAME_MAX + 1]) {
    size_t length = strlen(name), suffix_length = strlen(suffix);
    if (1 + length + suffix_length + 6 > NAME_MAX)
        not_covered();
    into[0] = '.';
    memcpy(into + 1, name, length);
    memcpy(into + 1 + length, suffix, suffix_length + 1);
    return into + 1 + length + suffix_length;
}

/* The lock file beside the list, held; -1 where the file system has no locks. A lock held by
 * another run past `wait_seconds` ends the run, changing nothing. */
static int lock_beside(const struct walked_path* list, int wait_seconds) {
    char name[NAME_MAX + 1];
    hidden_name_beside(list->name, ".lock", name);
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int lock = openat(list->directory, name, O_RDWR | O_CREAT | flags, 0600);
    if (lock < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        lock = openat(list->directory, name, O_RDONLY | flags);
        /* Where no lock can be made, no list can be saved either. */
        if (lock < 0 && errno == ENOENT) {
            write_text(2, "Can't save homeplaces.dirs\n");
            _exit(1);
        }
    }
    struct stat status;
    if (lock < 0 || fstat(lock, &status) != 0 || !S_ISREG(status.st_mode))
        not_covered(); /* "Can't open the lock file" */
    if (status.st_uid == geteuid() && (status.st_mode & 0600) != 0600)
        fchmod(lock, 0600);
    struct timespec give_up = {0, 0}; /* set when the lock is first found held */
    while (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) {
            close(lock);
            write_text(2, "homeplaces.dirs cannot be locked here; going on without a lock\n");
            return -1;
        }
        if (errno != EWOULDBLOCK)
            not_covered();
        struct timespec now, pause = {0, 10000000};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (give_up.tv_sec == 0) {
            give_up = now;
            give_up.tv_sec += wait_seconds;
        }
        if (now.tv_sec > give_up.tv_sec ||
            (now.tv_sec == give_up.tv_sec && now.tv_nsec >= give_up.tv_nsec)) {
            write_text(2, "Another run holds homeplaces.dirs; nothing changed\n");
            _exit(1);
        }
        nanosleep(&pause, NULL);
    }
    return lock;
}

/* The lock taken to write, and the list's path walked again under it: it must lead to the list
 * that was read, unchanged. A list changed between the look and the lock is a run the
 * yardsticks do not cover. */
static void walk_again_under_lock(const char* path, const struct walked_path* first,
                                  struct walked_path* again) {
    lock_beside(first, 5);
    if (!walk_path(path, 0, again) || !same_place(again, first) || !replaceable(again) ||
        again->exists != first->exists)
        not_covered();
    if (again->exists && (again->status.st_dev != first->status.st_dev ||
                          again->status.st_ino != first->status.st_ino ||
                          again->status.st_size != first->status.st_size ||
                          again->status.st_mtim.tv_sec != first->status.st_mtim.tv_sec ||
                          again->status.st_mtim.tv_nsec != first->status.st_mtim.tv_nsec))
        not_covered();
}

/* A new temporary beside the target, ".NAME.tmp-" and six random letters, with the target's
 * permissions when it exists; its name in `temporary`. -1 when none can be made. */
static int create_temporary(const struct walked_path* target, mode_t mode,
                            char temporary[NAME_MAX + 1]) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char* unique = hidden_name_beside(target->name, ".tmp-", temporary);
    unique[6] = '\0';
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random)
            not_covered();
        for (int i = 0; i < 6; ++i)
            unique[i] = letters[random[i] % (sizeof letters - 1)];
        descriptor = openat(target->directory, temporary,
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (descriptor < 0 && errno != EEXIST)
            return -1;
    }
    if (descriptor >= 0 && target->exists) {
        /* Group rights stay only with the group they were given to. */
        mode_t kept = target->status.st_mode & 0777;
        gid_t group = target->directory_status.st_mode & S_ISGID ? target->directory_status.st_gid
                                                                 : getegid();
        if (group != target->status.st_gid &&
            fchown(descriptor, (uid_t)-1, target->status.st_gid) != 0)
            kept &= ~(mode_t)0070;
        fchmod(descriptor, kept);
    }
    return descriptor;
}

/* The temporary, written, synced and closed, made the target: renameat, and the directory's
 * fsync where it can be opened. False, the temporary removed, when the writing or the rename
 * failed. */
static int finish_replacement(const struct walked_path* target, const char* temporary,
                              int written) {
    if (!written || renameat(target->directory, temporary, target->directory, target->name) != 0) {
        unlinkat(target->directory, temporary, 0);
        return 0;
    }
    int directory = openat(target->directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return 1;
}
