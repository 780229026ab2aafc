#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "line.h"
#include "reader.h"
#include "source.h"

namespace
{

constexpr size_t kAhead = 1 << 16;
// A read after a program has run starts small: its next line is usually all
// the shell needs before the next program, and what is read ahead must be
// given back before that program starts.
constexpr size_t kFirstRead = 4096;

// How the input is read without taking from it what a command should read.
// Seekable input is read ahead and the rest given back with lseek. From a
// pipe or FIFO, tee copies what waits in it without taking it, and a stream
// socket is peeked at with recv: the copy shows where the next line ends,
// and exactly that line is taken from the input before it runs, so that a
// shell that dies leaves no line it ran behind it, and a reader that shares
// the input (a program that kept it) gets every byte the shell did not run.
// A socket of packets (SOCK_SEQPACKET, datagrams) loses the rest of a packet
// to a read that takes part of it: it is read a packet at a time, each taken
// whole when its first line is needed, so that what a program started after
// a line reads is the packets after that line's. Anything else is read a
// byte at a time. A text given to the shell (-c) is read the way seekable
// input is.
enum : int { kUnknown, kSeekable, kPipe, kSocket, kPackets, kByBytes, kText };

// What the reader holds of the input. With peeked set, buf is a copy of the
// first len bytes still waiting in the input, pos of them taken; without,
// buf[pos, len) are bytes taken and not yet served. buf is own but while it
// holds a packet larger than own.
struct s_ahead {
    size_t pos;
    size_t len;
    size_t want;
    int fd;
    int kind;       // asked at the first read after a hand-back
    int peeked;     // buf is a copy of bytes still in the input
    size_t text_at; // the next byte of the text not yet in buf, for kText
    int batch;      // the lines of a document: taken from the input in batches
    size_t owed;    // in a batch: served bytes of the copy, from owed_at, not taken yet
    size_t owed_at;
    int spoiled; // in a batch: the input was not what the copy said
    int packets; // the copy came from a pipe of packets (O_DIRECT)
    char *buf;
    char own[kAhead];
};
typedef s_ahead t_ahead;

t_ahead g_own = {0, 0, kFirstRead, -1, kUnknown, 0, 0, 0, 0, 0, 0, 0, g_own.own, {}};
t_ahead *g_ahead = &g_own;

// A pipe of the reader's own, empty between uses: peeks are copied through
// it (tee), and lines are taken through it (splice) when the input is a pipe
// of packets (its writer made it with O_DIRECT): a read of the input that
// takes less than a packet would lose the packet's rest, which splice never
// does. Made when first needed and closed at each hand-back, so that no
// child ever sees it; when it cannot be made the input is read itself.
int g_spare[2] = {-1, -1};
bool g_spare_tried = false;

void ox_spare_close(void)
{
    if (g_spare[0] != -1) {
        close(g_spare[0]);
        close(g_spare[1]);
    }
    g_spare[0] = -1;
    g_spare[1] = -1;
    g_spare_tried = false;
}
// What a take brings from the input, to hold against the copy.
char g_taken[kAhead];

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

// Appends n bytes but the NUL bytes among them (has_nul: there are some),
// which are dropped as other shells drop them: kept, they would cut the line
// short. 0, or 1 when memory runs out (the buffer is kept).
int append(t_linebuf *line, const char *src, size_t n, bool has_nul)
{
    if (ox_reserve(&line->buf, line->len, &line->cap, line->len + n + 1) != 0)
        return 1;
    char *dst = line->buf + line->len;
    if (!has_nul) {
        ox_memcpy(dst, src, n);
        line->len += n;
    } else {
        for (size_t i = 0; i < n; i++)
            if (src[i] != '\0')
                line->buf[line->len++] = src[i];
    }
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
// 1 when the call may be made again.
int ox_retry(int fd, ssize_t r)
{
    if (r >= 0)
        return 0;
    if (errno == EINTR)
        return 1;
    if (errno != EAGAIN)
        return 0;
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && (flags & O_NONBLOCK) != 0 &&
           fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

ssize_t read_retry(int fd, char *dst, size_t n)
{
    ssize_t r;
    do
        r = read(fd, dst, n);
    while (ox_retry(fd, r));
    return r;
}

int ox_input_kind(int fd)
{
    struct stat st;
    int type = 0;
    socklen_t size = sizeof type;

    if (fd == kSourceTextFd)
        return kText;
    if (lseek(fd, 0, SEEK_CUR) >= 0)
        return kSeekable;
    if (fstat(fd, &st) != 0)
        return kByBytes;
    if (S_ISFIFO(st.st_mode))
        return kPipe;
    if (S_ISSOCK(st.st_mode) && getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0)
        return type == SOCK_STREAM ? kSocket : kPackets;
    return kByBytes;
}

int *ox_spare(void)
{
    if (!g_spare_tried) {
        g_spare_tried = true;
        if (pipe2(g_spare, O_CLOEXEC) == -1) {
            g_spare[0] = -1;
            g_spare[1] = -1;
        }
    }
    return g_spare[0] != -1 ? g_spare : nullptr;
}

// Reads the n bytes that a tee or splice has just put into the spare pipe.
size_t ox_drain(int *spare, char *dst, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = read(spare[0], dst + done, n - done);
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    return done;
}

// Takes from the input the n bytes that buf[at, at + n) says wait there
// first. 1 when they came; 0 when another reader had taken some of them
// first: what came instead is then buf's own, from its start, and the copy
// is gone.
int ox_take(t_ahead *a, size_t at, size_t n)
{
    if (n == 0)
        return 1;
    int *spare = a->kind == kPipe && a->packets ? ox_spare() : nullptr;
    ssize_t got;
    if (spare != nullptr) {
        do
            got = splice(a->fd, nullptr, spare[1], nullptr, n, 0);
        while (ox_retry(a->fd, got));
        if (got > 0)
            got = static_cast<ssize_t>(ox_drain(spare, g_taken, static_cast<size_t>(got)));
    } else {
        got = read_retry(a->fd, g_taken, n);
    }
    const size_t came = got > 0 ? static_cast<size_t>(got) : 0;
    if (came == n && ox_memcmp(g_taken, a->buf + at, n) == 0)
        return 1;
    ox_memcpy(a->buf, g_taken, came);
    a->pos = 0;
    a->len = came;
    a->peeked = 0;
    return 0;
}

// Ends a batch's debt: takes what was served of the copy. A batch whose
// bytes were not the copy's (another reader was first) is spoiled: the
// lines served from it were not the input's.
void ox_pay(t_ahead *a)
{
    if (!a->peeked || a->owed == 0)
        return;
    const size_t pos = a->pos;
    const size_t len = a->len;
    const size_t at = a->owed_at;
    const size_t n = a->owed;
    a->owed = 0;
    if (ox_take(a, at, n)) {
        a->pos = pos;
        a->len = len;
        a->owed_at = pos;
        return;
    }
    a->spoiled = 1;
}

// Drops the copy (what it held is in the input still), after paying a
// batch's debt; bytes taken and not yet served stay, as the input can have
// them back no more.
void ox_settle(t_ahead *a)
{
    ox_pay(a);
    if (a->peeked || a->pos == a->len) {
        a->pos = 0;
        a->len = 0;
        a->peeked = 0;
    }
    a->owed_at = 0;
}

// A copy of what waits in the pipe, through the spare pipe. -1 (errno set)
// when it cannot be had. The copy keeps the input's packets: a first read
// of one byte drops the rest of a packet, which tells one. The input still
// holds it all, and is copied again.
ssize_t ox_tee(t_ahead *a, char *dst, size_t n)
{
    int *spare = ox_spare();
    if (spare == nullptr)
        return -1;
    ssize_t got;
    do
        got = tee(a->fd, spare[1], n, 0);
    while (ox_retry(a->fd, got));
    if (got <= 0)
        return got;
    int left = 0;
    const size_t size = static_cast<size_t>(got);
    if (ox_drain(spare, dst, 1) != 1 || ioctl(spare[0], FIONREAD, &left) == -1)
        return -1;
    if (static_cast<size_t>(left) == size - 1)
        return static_cast<ssize_t>(1 + ox_drain(spare, dst + 1, size - 1));
    a->packets = 1;
    ox_drain(spare, dst, static_cast<size_t>(left));
    do
        got = tee(a->fd, spare[1], n, 0);
    while (ox_retry(a->fd, got));
    return got > 0 ? static_cast<ssize_t>(ox_drain(spare, dst, static_cast<size_t>(got))) : got;
}

ssize_t ox_peek(t_ahead *a)
{
    ssize_t n;
    if (a->kind == kPipe) {
        a->packets = 0;
        n = ox_tee(a, a->buf, kAhead);
    } else {
        do
            n = recv(a->fd, a->buf, kAhead, MSG_PEEK);
        while (ox_retry(a->fd, n));
    }
    return n;
}

// A packet larger than the reader's own buffer, taken whole.
char *g_packet = nullptr;
size_t g_packet_cap = 0;

// Takes the next packet of a socket of packets whole into a->buf: its
// length, 0 at the end of input (an empty packet reads as one), or -1
// (errno set). A packet is looked at first for its length (MSG_TRUNC), so
// that one of any size finds room.
ssize_t ox_take_packet(t_ahead *a)
{
    ssize_t n;
    do
        n = recv(a->fd, a->own, kAhead, MSG_PEEK | MSG_TRUNC);
    while (ox_retry(a->fd, n));
    if (n <= 0)
        return n;
    size_t room = kAhead;
    if (static_cast<size_t>(n) > kAhead) {
        if (ox_reserve(&g_packet, 0, &g_packet_cap, static_cast<size_t>(n)) != 0) {
            errno = ENOMEM;
            return -1;
        }
        a->buf = g_packet;
        room = g_packet_cap;
    }
    do
        n = recv(a->fd, a->buf, room, 0);
    while (ox_retry(a->fd, n));
    return n;
}

// 1 when bytes of fd are buffered; 0 at end of input, or after the message
// when the input cannot be read.
int ox_refill(int fd)
{
    t_ahead *a = g_ahead;
    if (a->fd != fd) {
        ox_input_sync();
        a->pos = 0;
        a->len = 0;
        a->fd = fd;
        a->kind = kUnknown;
    }
    ox_settle(a);
    // Taken bytes not yet served come first.
    if (a->pos < a->len)
        return 1;
    if (a->kind == kUnknown)
        a->kind = ox_input_kind(fd);
    a->buf = a->own;
    ssize_t n = -1;
    if (a->kind == kPackets) {
        n = ox_take_packet(a);
    } else if (a->kind == kPipe || a->kind == kSocket) {
        n = ox_peek(a);
        a->peeked = n > 0;
        // No pipe left for the copy, or a pipe tee refuses: a byte at a time.
        if (n < 0 && (errno == EMFILE || errno == ENFILE || errno == EINVAL))
            n = read_retry(fd, a->buf, 1);
    } else if (a->kind == kText) {
        const t_source *text = ox_source();
        const size_t left = text->text_len - a->text_at;
        n = static_cast<ssize_t>(left < a->want ? left : a->want);
        ox_memcpy(a->buf, text->text + a->text_at, static_cast<size_t>(n));
        a->text_at += static_cast<size_t>(n);
    } else {
        n = read_retry(fd, a->buf, a->kind == kSeekable ? a->want : 1);
    }
    if (n < 0) {
        g_failed = errno;
        ox_eprintf("tindle: read error: %s\n", ox_strerror(g_failed));
    }
    if (n <= 0)
        return 0;
    a->len = static_cast<size_t>(n);
    if ((a->kind == kSeekable || a->kind == kText) && a->want < kAhead)
        a->want *= 2;
    return 1;
}

} // namespace

void ox_reader_close(void)
{
    ox_spare_close();
    free(g_packet);
    g_packet = nullptr;
    g_packet_cap = 0;
    g_ahead->buf = g_ahead->own;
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

int ox_input_batch(int on)
{
    t_ahead *a = g_ahead;
    if (on) {
        a->batch = 1;
        a->spoiled = 0;
        a->owed = 0;
        a->owed_at = a->pos;
        return 1;
    }
    ox_pay(a);
    a->batch = 0;
    return !a->spoiled;
}

void ox_input_sync(void)
{
    t_ahead *a = g_ahead;
    if (a->fd == -1)
        return;
    if (a->kind == kSeekable && a->len > a->pos)
        lseek(a->fd, -static_cast<off_t>(a->len - a->pos), SEEK_CUR);
    if (a->kind == kText)
        a->text_at -= a->len - a->pos;
    // Given back: the next read starts there.
    if (a->kind == kSeekable || a->kind == kText)
        a->pos = a->len;
    ox_settle(a);
    ox_spare_close();
    a->want = kFirstRead;
    // Asked again at the next read: cheap next to the child that comes now.
    a->kind = kUnknown;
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
        const char *from = a->buf + a->pos;
        const char *newline = static_cast<const char *>(ox_memchr(from, '\n', a->len - a->pos));
        const size_t end = newline != nullptr ? static_cast<size_t>(newline - a->buf) : a->len;
        const bool has_nul = ox_memchr(from, '\0', end - a->pos) != nullptr;
        // The line leaves the input before it is served. In a batch the
        // debt grows instead, and is paid before the copy is dropped.
        const size_t through = (end < a->len ? end + 1 : end) - a->pos;
        if (a->peeked && a->batch)
            a->owed += through;
        else if (a->peeked && !ox_take(a, a->pos, through))
            continue;
        got = true;
        // A line that cannot be held is still read to its end: the next
        // reader must start neither inside it nor further on.
        if (!lost && append(&line, from, end - a->pos, has_nul) != 0) {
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
    }
    if (lost) {
        ox_malloc_failed();
        g_failed = ENOMEM;
        return nullptr;
    }
    return got ? line.buf : nullptr;
}
