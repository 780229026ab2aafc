#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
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
//
// The state lives in memory shared with the here-document reader, a child
// that reads the same input: when it ends, however it ends, the shell goes
// on from the next byte it did not hand out.
struct s_ahead {
    size_t pos;
    size_t len;
    size_t want;
    int fd;
    int seekable; // -1 until asked
    int partial;  // a line was being read across refills: its rest is no line
    char buf[kAhead];
};
typedef s_ahead t_ahead;

t_ahead g_own = {0, 0, kFirstRead, -1, -1, 0, {}};
t_ahead *g_ahead = &g_own;

int g_interactive = 0;
int g_failed = 0;

// A short line that could not be held is still kept here, so that a reader
// looking for a delimiter can tell whether the lost line was it.
constexpr size_t kLostKept = 256;
char g_lost[kLostKept];
size_t g_lost_len = 0; // kLostKept: the line was longer

struct s_linebuf {
    char *buf;
    size_t len;
    size_t cap;
};
typedef s_linebuf t_linebuf;

// Appends n bytes but the NUL bytes among them, which are dropped as other
// shells drop them: kept, they would cut the line short. 0, or 1 when memory
// runs out (the buffer is kept).
int append(t_linebuf *line, const char *src, size_t n)
{
    if (ox_reserve(&line->buf, line->len, &line->cap, line->len + n + 1) != 0)
        return 1;
    for (size_t i = 0; i < n; i++)
        if (src[i] != '\0')
            line->buf[line->len++] = src[i];
    line->buf[line->len] = '\0';
    return 0;
}

void keep_lost(const char *bytes, size_t n)
{
    for (size_t i = 0; i < n && g_lost_len < kLostKept; i++)
        if (bytes[i] != '\0')
            g_lost[g_lost_len++] = bytes[i];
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

// 1 when bytes of fd are buffered; 0 at end of input, or after the message
// when the input cannot be read.
int ox_refill(int fd)
{
    t_ahead *a = g_ahead;
    if (a->fd != fd) {
        ox_input_sync();
        a->fd = fd;
    }
    if (a->seekable < 0)
        a->seekable = lseek(fd, 0, SEEK_CUR) >= 0;
    const size_t want = a->seekable ? a->want : 1;
    const ssize_t n = read_retry(fd, a->buf, want);
    if (n < 0) {
        g_failed = errno;
        ox_eprintf("tindle: read error: %s\n", ox_strerror(g_failed));
    }
    if (n <= 0)
        return 0;
    a->pos = 0;
    a->len = static_cast<size_t>(n);
    if (a->seekable && a->want < kAhead)
        a->want *= 2;
    return 1;
}

} // namespace

void ox_reader_init(int interactive)
{
    g_interactive = interactive;
    if (g_ahead != &g_own)
        return;
    void *shared =
        mmap(nullptr, sizeof(t_ahead), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // Without it the shell reads on as well: only a reader child that dies
    // halfway would leave it at the wrong place.
    if (shared == MAP_FAILED)
        return;
    g_ahead = static_cast<t_ahead *>(shared);
    *g_ahead = g_own;
}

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

const char *ox_input_lost_line(void)
{
    if (g_failed != ENOMEM || g_lost_len >= kLostKept)
        return nullptr;
    g_lost[g_lost_len] = '\0';
    return g_lost;
}

void ox_input_sync(void)
{
    t_ahead *a = g_ahead;
    if (a->fd >= 0 && a->len > a->pos)
        lseek(a->fd, -static_cast<off_t>(a->len - a->pos), SEEK_CUR);
    a->pos = 0;
    a->len = 0;
    a->want = kFirstRead;
    a->fd = -1;
    a->seekable = -1;
}

void ox_input_adopt(void)
{
    if (!g_ahead->partial)
        return;
    char *rest = ox_read_line(g_ahead->fd);
    free(rest);
}

char *ox_read_line(int fd)
{
    t_ahead *a = g_ahead;
    t_linebuf line = {nullptr, 0, 0};
    bool got = false;
    bool lost = false;

    g_failed = 0;
    for (;;) {
        if (a->fd != fd || a->pos == a->len) {
            if (!ox_refill(fd))
                break;
        }
        got = true;
        const char *from = a->buf + a->pos;
        size_t end = a->pos;
        while (end < a->len && a->buf[end] != '\n')
            end++;
        // A line that cannot be held is still read to its end: the next
        // reader must start neither inside it nor further on.
        if (!lost && append(&line, from, end - a->pos) != 0) {
            lost = true;
            g_lost_len = 0;
            keep_lost(line.buf, line.len);
            keep_lost(from, end - a->pos);
            free(line.buf);
            line.buf = nullptr;
        } else if (lost) {
            keep_lost(from, end - a->pos);
        }
        if (end < a->len) {
            a->pos = end + 1;
            break;
        }
        a->pos = a->len;
        a->partial = 1;
    }
    a->partial = 0;
    if (lost) {
        ox_malloc_failed();
        g_failed = ENOMEM;
        return nullptr;
    }
    return got ? line.buf : nullptr;
}
