#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "line.h"
#include "shell.h"

namespace {

constexpr size_t kChunk = 4096;

struct t_linebuf {
    char *buf;
    size_t len;
    size_t cap;
};

// Appends n bytes; 0, or 1 when memory runs out (the buffer is kept).
int append(t_linebuf *line, const char *src, size_t n)
{
    if (line->len + n + 1 > line->cap) {
        size_t cap = line->cap != 0 ? line->cap : 128;
        while (cap < line->len + n + 1)
            cap *= 2;
        char *grown = static_cast<char *>(malloc(cap));
        if (grown == nullptr)
            return 1;
        ox_strncpy(grown, line->buf, line->len);
        free(line->buf);
        line->buf = grown;
        line->cap = cap;
    }
    ox_strncpy(line->buf + line->len, src, n);
    line->len += n;
    line->buf[line->len] = '\0';
    return 0;
}

// A descriptor handed over non-blocking would read as the end of the script
// whenever its writer lags behind: it is made blocking, as other shells do.
ssize_t read_retry(int fd, char *dst, size_t n)
{
    for (;;) {
        const ssize_t r = read(fd, dst, n);
        if (r >= 0)
            return r;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return r;
        const int flags = fcntl(fd, F_GETFL);
        if (flags == -1 || (flags & O_NONBLOCK) == 0 ||
            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
            return r;
    }
}

} // namespace

// Seekable input is read in chunks and the offset put back behind the line's
// "\n"; anything else is read a byte at a time. Either way the next reader of
// fd (a command, a here-document) starts right after this line.
char *ox_read_line(int fd)
{
    char chunk[kChunk];
    const bool seekable = lseek(fd, 0, SEEK_CUR) >= 0;
    const size_t want = seekable ? kChunk : 1;
    t_linebuf line = {nullptr, 0, 0};
    bool got = false;
    bool lost = false;

    for (;;) {
        const ssize_t n = read_retry(fd, chunk, want);
        if (n <= 0)
            break;
        got = true;
        ssize_t end = 0;
        while (end < n && chunk[end] != '\n')
            end++;
        // A line that cannot be held is still read to its end: the next
        // reader must start neither inside it nor further on.
        if (!lost && append(&line, chunk, static_cast<size_t>(end)) != 0) {
            free(line.buf);
            line.buf = nullptr;
            lost = true;
        }
        if (end < n) {
            if (seekable && end + 1 < n)
                lseek(fd, end + 1 - n, SEEK_CUR);
            break;
        }
    }
    if (lost) {
        ox_eprintf("tindle: malloc failed\n");
        return nullptr;
    }
    return got ? line.buf : nullptr;
}
