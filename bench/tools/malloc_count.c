/*
 * A preload that counts a process's calls to malloc, calloc, realloc and
 * free and the bytes asked for, and at exit appends one line
 *   PID COMM malloc calloc realloc free bytes
 * to the file named by MALLOC_COUNT_OUT. Programs a process starts inherit
 * it, and a line comes from each one that ends through exit (not from a
 * child that execs or calls _exit). bench/profile builds and uses it:
 *   cc -O2 -shared -fPIC -o malloc_count.so malloc_count.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void *(*real_malloc)(size_t);
static void *(*real_calloc)(size_t, size_t);
static void *(*real_realloc)(void *, size_t);
static void (*real_free)(void *);
static unsigned long n_malloc, n_calloc, n_realloc, n_free, n_bytes;

/* dlsym may ask calloc for memory before real_calloc is known. */
static char early[4096];
static size_t early_used;

static void init(void)
{
    if (real_malloc)
        return;
    real_calloc = dlsym(RTLD_NEXT, "calloc");
    real_realloc = dlsym(RTLD_NEXT, "realloc");
    real_free = dlsym(RTLD_NEXT, "free");
    real_malloc = dlsym(RTLD_NEXT, "malloc");
}

void *malloc(size_t n)
{
    init();
    __atomic_add_fetch(&n_malloc, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&n_bytes, n, __ATOMIC_RELAXED);
    return real_malloc(n);
}

void *calloc(size_t n, size_t size)
{
    if (!real_calloc) {
        if (!real_malloc && early_used == 0 && n * size < sizeof early) {
            /* Inside dlsym itself. */
            early_used = (n * size + 15) & ~(size_t)15;
            return early;
        }
        init();
    }
    __atomic_add_fetch(&n_calloc, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&n_bytes, n * size, __ATOMIC_RELAXED);
    return real_calloc(n, size);
}

void *realloc(void *p, size_t n)
{
    init();
    __atomic_add_fetch(&n_realloc, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&n_bytes, n, __ATOMIC_RELAXED);
    return real_realloc(p, n);
}

void free(void *p)
{
    if ((char *)p >= early && (char *)p < early + sizeof early)
        return;
    init();
    if (p)
        __atomic_add_fetch(&n_free, 1, __ATOMIC_RELAXED);
    real_free(p);
}

__attribute__((destructor)) static void report(void)
{
    const char *out = getenv("MALLOC_COUNT_OUT");
    if (!out)
        return;
    char comm[64] = "?";
    int fd = open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t r = read(fd, comm, sizeof comm - 1);
        comm[r > 0 ? r : 0] = 0;
        comm[strcspn(comm, "\n")] = 0;
        close(fd);
    }
    char line[256];
    int len = snprintf(line, sizeof line, "%d %s %lu %lu %lu %lu %lu\n", (int)getpid(), comm,
                       n_malloc, n_calloc, n_realloc, n_free, n_bytes);
    fd = open(out, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (write(fd, line, (size_t)len) < 0) {
        }
        close(fd);
    }
}
