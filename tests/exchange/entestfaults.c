// Faults for the encryptor under test, preloaded into it (LD_PRELOAD). ENTEST_FAULT chooses one:
//   "write"  writing into a scratch file (".part-" in its path) fails with ENOSPC, as on a full disk;
//   "fsync"  syncing a scratch file fails with ENOSPC, as where the file system finds out only then;
//   "folder" syncing a folder fails with EIO;
//   "name"   the process is killed the moment a file is to be given a name ending in ".dat" (by
//            rename or link), when its complete file is there under whatever name it was written.
// Anything else passes on to the C library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int armed(const char* fault) {
    const char* chosen = getenv("ENTEST_FAULT");
    return chosen && strcmp(chosen, fault) == 0;
}

static int isScratch(int fd) {
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return strstr(path, ".part-") != NULL;
}

static int isFolder(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// The error a sync of fd is to fail with, or 0.
static int syncFault(int fd) {
    if (armed("fsync") && isScratch(fd)) return ENOSPC;
    if (armed("folder") && isFolder(fd)) return EIO;
    return 0;
}

static void killWhenNamingDat(const char* name) {
    const size_t length = strlen(name);
    if (armed("name") && length >= 4 && strcmp(name + length - 4, ".dat") == 0) kill(getpid(), SIGKILL);
}

static void* next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

ssize_t write(int fd, const void* bytes, size_t count) {
    ssize_t (*real)(int, const void*, size_t) = next("write");
    if (armed("write") && isScratch(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, bytes, count);
}

// Syncs fd through real, unless a fault is chosen for it.
static int syncUnlessFaulty(int fd, int (*real)(int)) {
    const int fault = syncFault(fd);
    if (fault) {
        errno = fault;
        return -1;
    }
    return real(fd);
}

int fsync(int fd) {
    return syncUnlessFaulty(fd, (int (*)(int))next("fsync"));
}

int fdatasync(int fd) {
    return syncUnlessFaulty(fd, (int (*)(int))next("fdatasync"));
}

int rename(const char* from, const char* to) {
    int (*real)(const char*, const char*) = next("rename");
    killWhenNamingDat(to);
    return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    int (*real)(int, const char*, int, const char*) = next("renameat");
    killWhenNamingDat(to);
    return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    int (*real)(int, const char*, int, const char*, unsigned) = next("renameat2");
    killWhenNamingDat(to);
    return real(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) {
    int (*real)(const char*, const char*) = next("link");
    killWhenNamingDat(to);
    return real(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    int (*real)(int, const char*, int, const char*, int) = next("linkat");
    killWhenNamingDat(to);
    return real(fromFolder, from, toFolder, to, flags);
}
