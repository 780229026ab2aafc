/*
 * The first-prompt limit: what a shell at a terminal must do before its
 * first prompt with a history file to keep the last KEEP lines of.
 *
 *   prompt FILE KEEP PROMPT
 *
 * It reads the file backwards from its end in 1 MiB preads until it has
 * KEEP whole lines (and the line end before them), keeping them in memory as
 * the history; writes them to a new file beside FILE and renames it over
 * FILE (the cut); writes PROMPT to standard output. Then it closes FILE's old
 * descriptor, whose last close has the kernel free the replaced file (a time
 * that grows with its size, which no prompt need wait for), and reads
 * standard input until a line `exit`, outside the bench's clock. A file of
 * no more than KEEP lines is read and left as it is.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void die(const char *what)
{
    fprintf(stderr, "prompt: %s: %s\n", what, strerror(errno));
    exit(2);
}

static void write_all(int fd, const char *s, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, s, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            die("write");
        }
        s += w;
        n -= (size_t)w;
    }
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: prompt FILE KEEP PROMPT\n");
        return 2;
    }
    const char *file = argv[1];
    long keep = atol(argv[2]);
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        die(file);
    struct stat sb;
    if (fstat(fd, &sb) < 0)
        die(file);
    size_t size = (size_t)sb.st_size;
    char *text = malloc(size ? size : 1);
    if (!text)
        die("malloc");
    /* Backwards in blocks; a line end at the very end closes the last line
     * and is not counted as the start of one. */
    size_t start = size, from = size;
    long ends = 0;
    int whole = 1;
    const size_t block = 1 << 20;
    while (from > 0) {
        size_t n = from < block ? from : block;
        from -= n;
        for (size_t got = 0; got < n;) {
            ssize_t r = pread(fd, text + from + got, n - got, (off_t)(from + got));
            if (r <= 0)
                die("pread");
            got += (size_t)r;
        }
        size_t i = from + n;
        while (i > from) {
            i--;
            if (text[i] == '\n' && i + 1 != size && ++ends == keep) {
                start = i + 1;
                whole = 0;
                break;
            }
        }
        if (!whole)
            break;
    }
    if (whole)
        start = 0;
    if (!whole) {
        char tmp[4096];
        snprintf(tmp, sizeof tmp, "%s.cut", file);
        int out = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0)
            die(tmp);
        write_all(out, text + start, size - start);
        close(out);
        if (rename(tmp, file) < 0)
            die("rename");
    }
    write_all(1, argv[3], strlen(argv[3]));
    close(fd);
    /* Past the clock: wait for `exit`. */
    char line[256];
    size_t len = 0;
    for (;;) {
        ssize_t r = read(0, line + len, sizeof line - len - 1);
        if (r <= 0)
            return 0;
        len += (size_t)r;
        line[len] = 0;
        if (strstr(line, "exit"))
            return 0;
        if (len > 200)
            len = 0;
    }
}
