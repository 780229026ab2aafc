#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "line.h"
#include "reader.h"

namespace
{

constexpr size_t kAhead = 1 << 16;
// A read after a program has run starts small: its next line is usually all
// the shell needs before the next program, and what is read ahead must be
// given back before that program starts.
constexpr size_t kFirstRead = 4096;

// What has been read from fd but not yet handed out. Only seekable input is
// read ahead; anything else is read a byte at a time, so nothing is ever
// taken that a command should read.
struct t_ahead {
    char buf[kAhead];
    size_t pos;
    size_t len;
    size_t want;
    int fd;
    int seekable; // -1 until asked
};

t_ahead g_ahead = {{}, 0, 0, kFirstRead, -1, -1};

int g_interactive = 0;
int g_failed = 0;

struct t_linebuf {
    char *buf;
    size_t len;
    size_t cap;
};

// Appends n bytes but the NUL bytes among them, which are dropped as other
// shells drop them: kept, they would cut the line short. 0, or 1 when memory
// runs out (the buffer is kept).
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
    for (size_t i = 0; i < n; i++)
        if (src[i] != '\0')
            line->buf[line->len++] = src[i];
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

// 1 when bytes of fd are buffered, 0 at end of input (or on an error).
int ox_refill(int fd)
{
    if (g_ahead.fd != fd) {
        ox_input_sync();
        g_ahead.fd = fd;
    }
    if (g_ahead.seekable < 0)
        g_ahead.seekable = lseek(fd, 0, SEEK_CUR) >= 0;
    const size_t want = g_ahead.seekable ? g_ahead.want : 1;
    const ssize_t n = read_retry(fd, g_ahead.buf, want);
    if (n <= 0)
        return 0;
    g_ahead.pos = 0;
    g_ahead.len = static_cast<size_t>(n);
    if (g_ahead.seekable && g_ahead.want < kAhead)
        g_ahead.want *= 2;
    return 1;
}

} // namespace

void ox_set_interactive(int interactive)
{
    g_interactive = interactive;
}

int ox_interactive(void)
{
    return g_interactive;
}

int ox_input_failed(void)
{
    return g_failed;
}

void ox_input_sync(void)
{
    if (g_ahead.fd >= 0 && g_ahead.len > g_ahead.pos)
        lseek(g_ahead.fd, -static_cast<off_t>(g_ahead.len - g_ahead.pos), SEEK_CUR);
    g_ahead.pos = 0;
    g_ahead.len = 0;
    g_ahead.want = kFirstRead;
    g_ahead.fd = -1;
    g_ahead.seekable = -1;
}

char *ox_read_line(int fd)
{
    t_linebuf line = {nullptr, 0, 0};
    bool got = false;
    bool lost = false;

    g_failed = 0;
    for (;;) {
        if (g_ahead.fd != fd || g_ahead.pos == g_ahead.len) {
            if (!ox_refill(fd))
                break;
        }
        got = true;
        const char *from = g_ahead.buf + g_ahead.pos;
        size_t end = g_ahead.pos;
        while (end < g_ahead.len && g_ahead.buf[end] != '\n')
            end++;
        // A line that cannot be held is still read to its end: the next
        // reader must start neither inside it nor further on.
        if (!lost && append(&line, from, end - g_ahead.pos) != 0) {
            free(line.buf);
            line.buf = nullptr;
            lost = true;
        }
        if (end < g_ahead.len) {
            g_ahead.pos = end + 1;
            break;
        }
        g_ahead.pos = g_ahead.len;
    }
    if (lost) {
        ox_malloc_failed();
        g_failed = 1;
        return nullptr;
    }
    return got ? line.buf : nullptr;
}
